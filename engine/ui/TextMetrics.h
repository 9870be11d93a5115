#pragma once
// The one text metric of the UI, shared by layout, the immediate-mode GUI and every backend:
// each character advances 0.5 x fontSize and each line is 1.2 x fontSize high. The sdl backend
// draws text scaled from Dear ImGui's default font so that drawn text matches these sizes; the
// headless backend needs nothing more. Characters are counted as UTF-8 code points.
#include <string>

#include "engine/core/Math.h"

namespace engine {

inline constexpr float kGlyphAdvance = 0.5f;  // x fontSize
inline constexpr float kLineHeight = 1.2f;    // x fontSize

// Width of the longest line by height of all lines; an empty text is one empty line.
Vec2 MeasureText(const std::string& text, float fontSize);
// Code points of a UTF-8 text (malformed bytes count one each).
size_t CountCodePoints(const std::string& text);

}  // namespace engine
