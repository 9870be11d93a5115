#pragma once
// A font read as signed distance fields, so that one small picture of a glyph draws it sharp at
// every size: each texel holds how far it lies from the glyph's outline, and the UI's shader
// turns that distance into coverage over one screen pixel, whatever the scale.
//
// A field is made from the font's outlines: the glyph is rasterised at kOversample times the
// base size with stb_truetype, both distance maps (to the nearest inside and outside pixel) come
// from an exact two-pass Euclidean distance transform, and blocks of kOversample x kOversample
// pixels average into one texel.
#include <memory>
#include <string>
#include <vector>

namespace engine {

// One UTF-8 code point at s[i], moving i past it; a broken byte reads as U+FFFD.
int DecodeUtf8(const std::string& s, size_t& i);

// Squared Euclidean distance transform in place: each cell of a w x h grid holding 0 (a seed)
// or a large value gets the squared distance to the nearest seed. One pass down the columns,
// one along the rows (Felzenszwalb and Huttenlocher's lower envelope of parabolas).
void SquaredDistanceTransform(std::vector<float>& grid, int w, int h);

struct SdfGlyph {
  int width = 0, height = 0;  // texels; 0 for a glyph without ink (a space)
  // Rows top-down. 128 is the outline, 255 kSpread texels or more inside, 0 as far outside.
  std::vector<unsigned char> field;
  // The field's top-left corner from the pen on the baseline, in pixels of the base size
  // (y down), and the pen's advance.
  float left = 0, top = 0, advance = 0;
};

class SdfFont {
 public:
  static constexpr float kBaseSize = 48;  // pixel height of a line the fields are made for
  static constexpr int kSpread = 6;       // texels of distance on either side of the outline
  static constexpr int kOversample = 3;   // rasterised this many times larger than the field

  // A TrueType font's bytes (copied); ok() is false when they are no font.
  explicit SdfFont(std::vector<unsigned char> ttf);
  ~SdfFont();
  SdfFont(const SdfFont&) = delete;
  SdfFont& operator=(const SdfFont&) = delete;

  bool ok() const { return ok_; }
  bool HasGlyph(int codepoint) const;
  // At the base size, in pixels: the baseline under a line's top, a code point's advance and
  // the kerning between two.
  float ascent() const { return ascent_; }
  float Advance(int codepoint) const;
  float Kerning(int left, int right) const;
  SdfGlyph MakeGlyph(int codepoint) const;

 private:
  struct Face;
  std::vector<unsigned char> bytes_;
  std::unique_ptr<Face> face_;
  bool ok_ = false;
  float scale_ = 0, ascent_ = 0;
};

}  // namespace engine
