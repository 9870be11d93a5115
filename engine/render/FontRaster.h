#pragma once
// Text drawn into a texture from a TrueType font, for text that stands in the world (a sign, a
// label on a camera post) and is drawn as a textured quad like any other mesh.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Texture;

// One stretch of text in one colour, size and weight.
struct TextRun {
  std::string text;  // UTF-8; "\n" starts a new line
  Color color = Color::White();
  float size = 32;   // pixel height of a line
  bool bold = false;
};

// The game's fonts, read once per engine (an engine service). DejaVu Sans from the system's
// fonts; DRIVE_FONT_DIR overrides the folder.
class Fonts {
 public:
  Fonts();
  bool loaded() const { return !regular_.empty(); }
  const std::vector<unsigned char>& regular() const { return regular_; }
  const std::vector<unsigned char>& bold() const { return bold_.empty() ? regular_ : bold_; }

 private:
  std::vector<unsigned char> regular_, bold_;
};

// Draws the runs, each line centred, into a texture of that size (pixels) filled with
// `background`; text too large for it is drawn smaller, so all of it shows. Null when no font could be read (logged once by
// Fonts).
std::shared_ptr<Texture> RasterizeText(const std::vector<TextRun>& runs, int width, int height,
                                       Color background = Color::Clear());

}  // namespace engine
