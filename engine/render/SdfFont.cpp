#include "engine/render/SdfFont.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

int DecodeUtf8(const std::string& s, size_t& i) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  int need = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
  if (need < 0 || i + size_t(need) >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  int cp = need == 0 ? c : c & (0x3F >> need);
  for (int k = 1; k <= need; ++k) {
    if ((b(i + size_t(k)) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b(i + size_t(k)) & 0x3F);
  }
  i += size_t(need) + 1;
  return cp;
}

namespace {

constexpr float kFar = 1e20f;

// The lower envelope of the parabolas rooted at f's cells, sampled at each cell: d[q] =
// min over p of (q - p)^2 + f[p]. v and z are scratch of n and n + 1 entries.
void Transform1d(const float* f, float* d, int n, int* v, float* z) {
  int k = 0;
  v[0] = 0;
  z[0] = -std::numeric_limits<float>::infinity();
  z[1] = std::numeric_limits<float>::infinity();
  for (int q = 1; q < n; ++q) {
    float s = 0;
    for (;;) {
      const int p = v[k];
      s = ((f[q] + float(q) * float(q)) - (f[p] + float(p) * float(p))) / float(2 * q - 2 * p);
      if (s > z[k]) break;
      --k;  // z[0] is minus infinity: k never goes below 0
    }
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = std::numeric_limits<float>::infinity();
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[k + 1] < float(q)) ++k;
    const float dq = float(q - v[k]);
    d[q] = dq * dq + f[v[k]];
  }
}

}  // namespace

void SquaredDistanceTransform(std::vector<float>& grid, int w, int h) {
  const auto n = static_cast<size_t>(std::max(w, h));
  std::vector<float> f(n), d(n), z(n + 1);
  std::vector<int> v(n);
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) f[size_t(y)] = grid[size_t(y) * size_t(w) + size_t(x)];
    Transform1d(f.data(), d.data(), h, v.data(), z.data());
    for (int y = 0; y < h; ++y) grid[size_t(y) * size_t(w) + size_t(x)] = d[size_t(y)];
  }
  for (int y = 0; y < h; ++y) {
    float* row = &grid[size_t(y) * size_t(w)];
    std::copy(row, row + w, f.begin());
    Transform1d(f.data(), d.data(), w, v.data(), z.data());
    std::copy(d.begin(), d.begin() + w, row);
  }
}

struct SdfFont::Face {
  stbtt_fontinfo info{};
};

SdfFont::SdfFont(std::vector<unsigned char> ttf) : bytes_(std::move(ttf)), face_(std::make_unique<Face>()) {
  if (bytes_.empty()) return;
  const int offset = stbtt_GetFontOffsetForIndex(bytes_.data(), 0);
  ok_ = offset >= 0 && stbtt_InitFont(&face_->info, bytes_.data(), offset) != 0;
  if (!ok_) return;
  scale_ = stbtt_ScaleForPixelHeight(&face_->info, kBaseSize);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&face_->info, &ascent, &descent, &gap);
  ascent_ = float(ascent) * scale_;
}

SdfFont::~SdfFont() = default;

bool SdfFont::HasGlyph(int codepoint) const { return ok_ && stbtt_FindGlyphIndex(&face_->info, codepoint) != 0; }

float SdfFont::Advance(int codepoint) const {
  if (!ok_) return 0;
  int advance = 0, bearing = 0;
  stbtt_GetCodepointHMetrics(&face_->info, codepoint, &advance, &bearing);
  return float(advance) * scale_;
}

float SdfFont::Kerning(int left, int right) const {
  return ok_ ? float(stbtt_GetCodepointKernAdvance(&face_->info, left, right)) * scale_ : 0;
}

SdfGlyph SdfFont::MakeGlyph(int codepoint) const {
  SdfGlyph g;
  if (!ok_) return g;
  g.advance = Advance(codepoint);
  const int k = kOversample;
  const float scale = scale_ * float(k);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetCodepointBitmapBox(&face_->info, codepoint, scale, scale, &x0, &y0, &x1, &y1);
  if (x1 <= x0 || y1 <= y0) return g;
  // The large picture: the glyph with room for the spread all round, in whole blocks of k.
  const int pad = kSpread * k;
  const int w = ((x1 - x0 + 2 * pad + k - 1) / k) * k, h = ((y1 - y0 + 2 * pad + k - 1) / k) * k;
  std::vector<unsigned char> ink(size_t(w) * size_t(h), 0);
  stbtt_MakeCodepointBitmap(&face_->info, &ink[size_t(pad) * size_t(w) + size_t(pad)], x1 - x0, y1 - y0, w, scale, scale,
                            codepoint);
  // Distances from outside pixels to the ink, and from ink pixels to the outside.
  std::vector<float> toInk(ink.size()), toOutside(ink.size());
  for (size_t i = 0; i < ink.size(); ++i) {
    const bool inside = ink[i] >= 128;
    toInk[i] = inside ? 0 : kFar;
    toOutside[i] = inside ? kFar : 0;
  }
  SquaredDistanceTransform(toInk, w, h);
  SquaredDistanceTransform(toOutside, w, h);

  g.width = w / k;
  g.height = h / k;
  g.left = float(x0 - pad) / float(k);
  g.top = float(y0 - pad) / float(k);
  g.field.resize(size_t(g.width) * size_t(g.height));
  for (int ty = 0; ty < g.height; ++ty)
    for (int tx = 0; tx < g.width; ++tx) {
      // Signed distance to the outline (negative inside) at each pixel centre, the outline
      // lying half a pixel past the last pixel of a side; averaged over the texel's block.
      float sum = 0;
      for (int j = 0; j < k; ++j)
        for (int i = 0; i < k; ++i) {
          const size_t at = size_t(ty * k + j) * size_t(w) + size_t(tx * k + i);
          sum += toInk[at] > 0 ? std::sqrt(toInk[at]) - 0.5f : 0.5f - std::sqrt(toOutside[at]);
        }
      const float d = sum / float(k * k) / float(k);  // texels
      const float v = std::clamp(0.5f - d / float(2 * kSpread), 0.0f, 1.0f);
      g.field[size_t(ty) * size_t(g.width) + size_t(tx)] = static_cast<unsigned char>(std::lround(v * 255.0f));
    }
  return g;
}

}  // namespace engine
