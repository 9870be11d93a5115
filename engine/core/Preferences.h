#pragma once
// Per-device preference storage of integers, floats and texts by key. Reads come from memory;
// writes are handed on to be saved at the end of the frame, without the frame waiting for them.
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
  // The engine calls it at the end of every frame: the frame's writes go to be saved. Never waits.
  virtual void Commit() = 0;
  // Hands on every write not yet handed on and waits until all are saved (or saving failed).
  // True when everything written so far is saved. For tools, tests and shutdown, not frames.
  virtual bool Flush() = 0;
};

}  // namespace engine
