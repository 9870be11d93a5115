#pragma once
// A preference value given as text, the way a person types one: `drive profile set KEY KIND
// VALUE` and a script's `set` step both read it here, so both accept and refuse the same.
//
//   int    a 32-bit signed whole number ("-3")
//   float  a finite number that fits a float ("12.5")
//   text   any text
//   color  four finite numbers r,g,b,a ("1,0,0,1"); the game stores it in its colour encoding
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Preferences.h"

namespace engine {

struct PreferenceValue {
  enum class Kind { Int, Float, Text, Color };
  Kind kind = Kind::Text;
  int32_t integer = 0;
  float number = 0;
  std::string text;
  Color color;

  // The stored kind: a colour is kept as a text.
  Preferences::Kind stored() const;
};

// Nullopt with the reason in *error (the text quoted, what was wanted).
std::optional<PreferenceValue> ParsePreferenceValue(const std::string& kind, const std::string& text,
                                                    std::string* error);
std::optional<Color> ParseColorText(const std::string& text);

// Keys are printable ASCII and not empty; anything else is a typo or a shell accident.
bool ValidPreferenceKey(const std::string& key);

// A key keeps one kind for life (the game would read a changed one as absent): the refusal, or
// nullopt when `had` (None for a new key) takes the value.
std::optional<std::string> KindChangeError(const std::string& key, Preferences::Kind had, const PreferenceValue& value);

const char* PreferenceKindName(Preferences::Kind k);  // "int", "float", "text", "none"
// The shortest text that reads back as the same float: 12.5, 0.1.
std::string PreferenceFloatText(float v);

}  // namespace engine
