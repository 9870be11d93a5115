#pragma once
// Places a text command's glyphs for drawing: lines broken at spaces to fit the box (a word
// longer than the box breaks where it must), each line kLineHeight x size high with the glyphs
// centred in it, and the block placed by the alignment. Drawing uses the font's own advances
// and kerning; measuring for layout stays with the one fixed metric of TextMetrics.h.
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/UiAtlas.h"

namespace engine {

struct PlacedGlyph {
  const UiAtlas::Glyph* glyph;
  Vec2 min, max;  // screen pixels, y down
};

class TextLayout {
 public:
  // Appends the inked glyphs of `text` at `size` pixels inside boxMin..boxMax (y down).
  void Lay(UiAtlas& atlas, const std::string& text, float size, Vec2 boxMin, Vec2 boxMax, TextAlign align,
           std::vector<PlacedGlyph>& out);

 private:
  struct Cp {
    int codepoint;
    const UiAtlas::Glyph* glyph;
    float advance;  // pixels at the size, kerning with the next included
  };
  struct Line {
    size_t begin, end;
    float width;
  };
  std::vector<Cp> cps_;  // kept for their memory
  std::vector<Line> lines_;
};

}  // namespace engine
