#pragma once
// Per-device preference storage of integers, floats and texts by key. Reads come from memory;
// writes go through to disk and are committed by the end of the frame at the latest.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Preferences {
 public:
  enum class Kind { None, Int, Float, Text };
  virtual ~Preferences() = default;
  virtual bool Contains(const std::string& key) const = 0;
  virtual Kind KindOf(const std::string& key) const = 0;
  virtual int32_t GetInt(const std::string& key) const = 0;      // 0 if absent
  virtual float GetFloat(const std::string& key) const = 0;      // 0.0 if absent
  virtual std::string GetText(const std::string& key) const = 0;  // "" if absent
  virtual void SetInt(const std::string& key, int32_t v) = 0;
  virtual void SetFloat(const std::string& key, float v) = 0;
  virtual void SetText(const std::string& key, const std::string& v) = 0;
  virtual std::vector<std::string> Keys() const = 0;  // sorted
  virtual void Commit() = 0;  // the engine calls it at the end of every frame
};

}  // namespace engine
