/*
 * Sizes text without a font, by counting line breaks and the bytes that start a code point.
 */
#include "engine/ui/TextMetrics.h"

#include <algorithm>

namespace engine {

size_t CountCodePoints(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;  // continuation bytes belong to the code point before them
  return n;
}

Vec2 MeasureText(const std::string& text, float fontSize) {
  size_t longest = 0, current = 0, lines = 1;
  for (unsigned char c : text) {
    if (c == '\n') {
      longest = std::max(longest, current);
      current = 0;
      ++lines;
    } else if ((c & 0xC0) != 0x80) {
      ++current;
    }
  }
  // The last line has no '\n' after it, so it is compared here: "ab\nabc" at 10 gives 15 x 24.
  longest = std::max(longest, current);
  return {float(longest) * kGlyphAdvance * fontSize, float(lines) * kLineHeight * fontSize};
}

}  // namespace engine
