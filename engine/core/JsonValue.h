#pragma once
// JSON text as the engine reads it from designer data (scene, template, skin and animator
// files): one parser with a nesting limit, and one conversion into designer values.
#include <nlohmann/json_fwd.hpp>

#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/core/Value.h"

namespace engine {

// Deeper data is refused: readers and the conversion below recurse once per level, and a
// hostile file nested thousands deep would otherwise run the stack out.
inline constexpr int kMaxJsonDepth = 256;

class JsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses text; throws JsonError ("not valid JSON: ...", "nested deeper than 256 levels") for
// malformed text, numbers beyond the range of a double, nesting past kMaxJsonDepth and a key
// given twice in one object.
nlohmann::json ParseJson(std::string_view text);

// The designer value of a JSON value: null, flag, whole number (64-bit signed), number, text,
// list or object. Whole numbers beyond the 64-bit signed range become numbers. Throws
// JsonError when nested past kMaxJsonDepth.
Value ToValue(const nlohmann::json& j);

// ParseJson then ToValue, for readers that never see the JSON library's types.
Value ParseJsonValue(std::string_view text);

}  // namespace engine
