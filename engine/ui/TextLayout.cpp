/*
 * Breaks a string into lines and appends a placed quad for each inked glyph, with y growing
 * downwards. Text is decoded and kerned into cps_, split into lines_, then aligned in the box.
 * Both buffers are members refilled per call, so one instance cannot serve two calls at once; out
 * is added to, not cleared.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/TextMetrics.h"

namespace engine {

void TextLayout::Lay(UiAtlas& atlas, const std::string& text, float size, Vec2 boxMin, Vec2 boxMax, TextAlign align,
                     std::vector<PlacedGlyph>& out) {
  const SdfFont* font = atlas.font();
  if (!font || text.empty() || size <= 0) return;
  const float scale = size / SdfFont::kBaseSize;
  const float boxW = std::max(1.0f, boxMax.x - boxMin.x);

  cps_.clear();
  for (size_t i = 0; i < text.size();) {
    const int cp = DecodeUtf8(text, i);
    // Dropping it makes "\r\n" count as one break.
    if (cp == '\r') continue;
    const UiAtlas::Glyph* g = cp == '\n' ? nullptr : atlas.GlyphOf(cp);
    cps_.push_back({cp, g, g ? g->advance * scale : 0});
  }
  // Kerning joins the left glyph's advance before lines are broken, so the measured widths include
  // it.
  for (size_t i = 0; i + 1 < cps_.size(); ++i)
    if (cps_[i].glyph && cps_[i + 1].glyph) cps_[i].advance += atlas.Kerning(cps_[i].codepoint, cps_[i + 1].codepoint) * scale;

  // Lines: greedy, breaking after the last space that keeps the line inside the box.
  lines_.clear();
  auto widthOf = [&](size_t b, size_t e) {
    while (e > b && cps_[e - 1].codepoint == ' ') --e;  // trailing spaces take no room
    float w = 0;
    for (size_t k = b; k < e; ++k) w += cps_[k].advance;
    return w;
  };
  size_t begin = 0;
  while (begin <= cps_.size()) {
    size_t end = begin, lastBreak = 0;
    float w = 0;
    bool wrapped = false;
    for (; end < cps_.size() && cps_[end].codepoint != '\n'; ++end) {
      const Cp& c = cps_[end];
      // Requiring one glyph per line keeps the loop moving in a box narrower than a glyph.
      if (c.codepoint != ' ' && w + c.advance > boxW && end > begin) {
        wrapped = true;
        break;
      }
      w += c.advance;
      if (c.codepoint == ' ') lastBreak = end + 1;
    }
    // With advances of 10 and a box of 50, "aaa bbb" overflows at the second b and goes back to
    // index 4; the first line measures 30 without its space. A word with no space before it is cut
    // where it overflows.
    if (wrapped && lastBreak > begin) end = lastBreak;
    lines_.push_back({begin, end, widthOf(begin, end)});
    if (end >= cps_.size()) break;
    begin = end;
    if (cps_[begin].codepoint == '\n') {
      ++begin;
      if (begin == cps_.size()) {
        lines_.push_back({begin, begin, 0});  // a closing newline keeps its empty line
        break;
      }
    } else {
      while (begin < cps_.size() && cps_[begin].codepoint == ' ') ++begin;  // spaces at a wrap go
    }
  }

  const float lineH = size * kLineHeight;
  const float totalH = lineH * float(lines_.size());
  const int a = static_cast<int>(align);
  const int hAlign = a % 3, vAlign = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
  float top = vAlign == 0 ? boxMin.y : vAlign == 1 ? (boxMin.y + boxMax.y - totalH) * 0.5f : boxMax.y - totalH;
  // The font's line (ascent to descent) sits in the middle of the taller UI line.
  const float baselineDrop = (lineH - size) * 0.5f + font->ascent() * scale;
  for (const Line& l : lines_) {
    float x = hAlign == 0 ? boxMin.x : hAlign == 1 ? (boxMin.x + boxMax.x - l.width) * 0.5f : boxMax.x - l.width;
    // Just the line start and baseline are rounded to whole units; advances within the line stay
    // fractional, so spacing does not drift.
    x = std::round(x);
    const float baseline = std::round(top + baselineDrop);
    for (size_t k = l.begin; k < l.end; ++k) {
      const Cp& c = cps_[k];
      // Glyphs without ink, such as spaces, get no quad but still move x.
      if (c.glyph && c.glyph->ink) {
        const UiAtlas::Glyph& g = *c.glyph;
        Vec2 min{x + g.left * scale, baseline + g.top * scale};
        out.push_back({&g, min, min + Vec2(g.width, g.height) * scale});
      }
      x += c.advance;
    }
    top += lineH;
  }
}

}  // namespace engine
