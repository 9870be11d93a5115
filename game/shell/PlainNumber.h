#pragma once
// The shortest text that reads back as the same float, as the game's labels show a measured
// number: 0 -> "0", 45.5 -> "45.5", 187.25 -> "187.25".
#include <charconv>
#include <string>

namespace game {

inline std::string PlainNumber(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace game
