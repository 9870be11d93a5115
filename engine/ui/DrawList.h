#pragma once
// What the UI wants drawn this frame, in screen pixels with the origin at the top left, in
// draw order. The retained canvases and the immediate-mode GUI passes both add to it; the sdl
// backend draws it over the 3D scene and the headless backend keeps it for tests.
//
// Text is measured by one fixed metric for every backend (engine/ui/TextMetrics.h): a character
// advances 0.5 x fontSize and a line is 1.2 x fontSize high; backends draw text at that size and
// line height (with the font's own widths).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/DrawSource.h"

namespace engine {

class Texture;

enum class TextAlign { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

struct DrawCommand {
  enum class Kind { Quad, Text } kind = Kind::Quad;
  Vec2 corners[4];                   // bottom-left, top-left, top-right, bottom-right
  Color color = Color::White();      // tint (quad) or text colour, alpha includes canvas groups
  std::shared_ptr<Texture> texture;  // quad: null draws a flat colour
  Vec2 uvMin{0, 0}, uvMax{1, 1};     // quad: texture coordinates of bottom-left and top-right (v up)
  // quad: above 0, a rounded box with corners of this radius (pixels, at most half the shorter
  // side) drawn in the colour at the size it is shown, instead of the texture; with an outline
  // width (pixels) only its border that wide.
  float cornerRadius = 0;
  float outline = 0;
  std::string text;                  // text: drawn inside the quad's bounds
  float fontSize = 14;
  TextAlign align = TextAlign::UpperLeft;
  bool clip = false;                 // masks: clip to clipMin..clipMax
  Vec2 clipMin{0, 0}, clipMax{0, 0};
  DrawSource source;                 // the object's path (built when asked), for tests and debugging
};

struct DrawList {
  std::vector<DrawCommand> commands;
  void Clear() { commands.clear(); }
};

// The current engine's list of the frame, filled during the frame and read by the backend at
// drawing time. It empties itself on the first use in a new frame, so it stays readable after
// the frame until the next one starts; a new engine starts with an empty one.
DrawList& FrameDrawList();

}  // namespace engine
