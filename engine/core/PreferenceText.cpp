/*
 * Turns preference text into typed values, and kinds and floats back into text.
 * ParsePreferenceValue picks a parser by the kind word and returns either a value or nothing plus
 * a reason. There are four kinds to parse but three to store, since a colour is kept as text;
 * KindChangeError therefore compares stored kinds.
 */
#include "engine/core/PreferenceText.h"

#include <charconv>
#include <cmath>

namespace engine {
namespace {

std::optional<int32_t> ParseInt(const std::string& s) {
  int32_t v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole string must be consumed, so "12x", " 12" and "+12" fail, and 3000000000 fails as out
  // of range.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

std::optional<float> ParseFloat(std::string_view s) {
  float v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars accepts "inf" and "nan", hence the finite check.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

Preferences::Kind PreferenceValue::stored() const {
  switch (kind) {
    case Kind::Int: return Preferences::Kind::Int;
    case Kind::Float: return Preferences::Kind::Float;
    default: return Preferences::Kind::Text;
  }
}

std::optional<Color> ParseColorText(const std::string& s) {
  float parts[4];
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    size_t comma = s.find(',', start);
    bool lastPart = i == 3;
    // The first three parts must end in a comma and the fourth must not: "1,0,0" fails at the
    // third part, "1,0,0,1,0" at the fourth. Values outside 0..1 pass.
    if (lastPart != (comma == std::string::npos)) return std::nullopt;
    auto f = ParseFloat(std::string_view(s).substr(start, lastPart ? std::string::npos : comma - start));
    if (!f) return std::nullopt;
    parts[i] = *f;
    // After the last part comma is npos and this wraps to 0, which is harmless as the loop ends
    // there.
    start = comma + 1;
  }
  return Color{parts[0], parts[1], parts[2], parts[3]};
}

std::optional<PreferenceValue> ParsePreferenceValue(const std::string& kind, const std::string& text,
                                                    std::string* error) {
  // The caller may pass no error string; on success it is left untouched.
  auto fail = [&](const std::string& why) -> std::optional<PreferenceValue> {
    if (error) *error = why;
    return std::nullopt;
  };
  PreferenceValue v;
  if (kind == "int") {
    auto i = ParseInt(text);
    if (!i) return fail("\"" + text + "\" is not a 32-bit integer");
    v.kind = PreferenceValue::Kind::Int;
    v.integer = *i;
  } else if (kind == "float") {
    auto f = ParseFloat(text);
    if (!f) return fail("\"" + text + "\" is not a finite number");
    v.kind = PreferenceValue::Kind::Float;
    v.number = *f;
  } else if (kind == "text") {
    v.kind = PreferenceValue::Kind::Text;
    v.text = text;
  } else if (kind == "color") {
    auto c = ParseColorText(text);
    if (!c) return fail("\"" + text + "\" is not a colour; give four numbers r,g,b,a");
    v.kind = PreferenceValue::Kind::Color;
    v.color = *c;
  } else {
    return fail("unknown kind \"" + kind + "\"; use int, float, text or color");
  }
  return v;
}

bool ValidPreferenceKey(const std::string& key) {
  if (key.empty()) return false;
  for (unsigned char c : key)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

// Nothing returned means the write may go ahead. A colour over stored text passes; a float over a
// stored int is refused.
std::optional<std::string> KindChangeError(const std::string& key, Preferences::Kind had, const PreferenceValue& value) {
  if (had == Preferences::Kind::None || had == value.stored()) return std::nullopt;
  return "\"" + key + "\" is stored as " + PreferenceKindName(had) + ", not as " + PreferenceKindName(value.stored());
}

const char* PreferenceKindName(Preferences::Kind k) {
  switch (k) {
    case Preferences::Kind::Int: return "int";
    case Preferences::Kind::Float: return "float";
    case Preferences::Kind::Text: return "text";
    default: return "none";
  }
}

std::string PreferenceFloatText(float v) {
  char buf[64];
  // Gives the shortest text that reads back as the same float, so 0.1f becomes "0.1". No
  // terminator is written, so the string is built up to end.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

}  // namespace engine
