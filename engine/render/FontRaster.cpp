/*
 * Loads the font files as raw bytes and draws styled runs of text into a texture with
 * stb_truetype. Drawing goes in passes: split the runs into lines and measure them, shrink and
 * measure again if they overflow, then rasterize each glyph and blend it over the background. The
 * font bytes stay owned by the Fonts service, and the faces made for each call only point into
 * them.
 */
#include "engine/render/FontRaster.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/SdfFont.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

// Opening at the end makes tellg the file's size. A missing, empty or partly read file gives an
// empty vector, which Fonts takes as no font.
std::vector<unsigned char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  if (size <= 0) return {};
  std::vector<unsigned char> bytes(static_cast<size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return {};
  return bytes;
}

// The run supplies size, colour and weight. It points into the local copy of the runs, so that
// vector must not be resized while glyphs exist.
struct Glyph {
  int codepoint;
  const TextRun* run;
};

// stb_truetype keeps a pointer to the bytes, so they must outlive the face. The empty check comes
// first because the library reads the data without being told its length.
struct Face {
  stbtt_fontinfo info{};
  bool ok = false;
  explicit Face(const std::vector<unsigned char>& bytes) {
    ok = !bytes.empty() && stbtt_InitFont(&info, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0));
  }
};

}  // namespace

Fonts::Fonts() {
  std::string dir = "/usr/share/fonts/truetype/dejavu";
  if (const char* env = std::getenv("DRIVE_FONT_DIR"); env && *env) dir = env;
  regular_ = ReadFile(dir + "/DejaVuSans.ttf");
  bold_ = ReadFile(dir + "/DejaVuSans-Bold.ttf");
  // Only the regular file is reported, since bold text falls back to it.
  if (regular_.empty()) Log::Error("No font for text in the world: cannot read " + dir + "/DejaVuSans.ttf");
}

std::shared_ptr<Texture> RasterizeText(const std::vector<TextRun>& runs, int width, int height, Color background) {
  Fonts& fonts = Engine::Get().Service<Fonts>();
  if (!fonts.loaded() || width <= 0 || height <= 0) return nullptr;
  Face regular(fonts.regular()), bold(fonts.bold());
  if (!regular.ok) return nullptr;
  // Covers a bold file that was read but could not be parsed; Fonts::bold() already covers one
  // that could not be read.
  auto faceOf = [&](const TextRun& r) -> Face& { return r.bold && bold.ok ? bold : regular; };

  // Lines of glyphs, each with its width and height in pixels.
  struct Metrics {
    float width = 0, ascent = 0, descent = 0;
  };
  std::vector<TextRun> sized = runs;
  std::vector<std::vector<Glyph>> lines;
  std::vector<Metrics> metrics;
  float total = 0;
  // Starts from fresh lines, metrics and total, so it can run again after the sizes change.
  auto measure = [&] {
    lines.assign(1, {});
    for (const TextRun& r : sized) {
      for (size_t i = 0; i < r.text.size();) {
        // DecodeUtf8 moves i forward; the loop has no step of its own.
        int cp = DecodeUtf8(r.text, i);
        if (cp == '\n')
          lines.emplace_back();
        else
          lines.back().push_back({cp, &r});
      }
    }
    metrics.assign(lines.size(), {});
    total = 0;
    for (size_t l = 0; l < lines.size(); ++l) {
      Metrics& m = metrics[l];
      float lineSize = 0;
      for (const Glyph& g : lines[l]) {
        Face& f = faceOf(*g.run);
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&f.info, g.codepoint, &advance, &bearing);
        m.width += float(advance) * stbtt_ScaleForPixelHeight(&f.info, g.run->size);
        lineSize = std::max(lineSize, g.run->size);
      }
      // A line without glyphs takes the last run's size, so blank lines keep a height: "A\n\nB" at
      // size 32 is three lines, 96 pixels in all.
      if (lineSize == 0) lineSize = sized.empty() ? 0 : sized.back().size;
      // The baseline sits at 80% of the line height whatever the font's own metrics say: size 32
      // gives 25.6 above and 6.4 below.
      m.ascent = lineSize * 0.8f;
      m.descent = lineSize * 0.2f;
      total += m.ascent + m.descent;
    }
  };
  measure();
  // A sign shows all of its text: what is too large for the board is drawn smaller.
  float widest = 0;
  for (const Metrics& m : metrics) widest = std::max(widest, m.width);
  // One factor for all runs keeps their proportions, and 6% of the board stays free. A 400-pixel
  // line on a 200-pixel board gives 200 * 0.94 / 400 = 0.47, so size 32 becomes 15.04. The zero
  // checks cover empty text.
  float fit = std::min({1.0f, widest > 0 ? float(width) * 0.94f / widest : 1.0f, total > 0 ? float(height) * 0.94f / total : 1.0f});
  if (fit < 1.0f) {
    for (TextRun& r : sized) r.size *= fit;
    measure();
  }

  auto tex = std::make_shared<Texture>(width, height, background);
  std::vector<uint8_t>& px = tex->mutableRgba();
  // Straight alpha "over": a glyph's coverage mixes its run's colour into what is there.
  auto blend = [&](int x, int y, const Color& c, float coverage) {
    if (x < 0 || y < 0 || x >= width || y >= height || coverage <= 0) return;
    size_t at = (size_t(height - 1 - y) * size_t(width) + size_t(x)) * 4;  // rows bottom-up
    float a = coverage * c.a;
    float old = px[at + 3] / 255.0f;
    float out = a + old * (1 - a);
    auto mix = [&](size_t k, float v) {
      float prev = px[at + k] / 255.0f;
      // Dividing by the resulting alpha keeps the stored colour unmultiplied. White at half
      // coverage over a clear background gives alpha 0.5 and colour 0.5 / 0.5 = 1, so glyph edges
      // do not darken.
      float blended = out > 0 ? (v * a + prev * old * (1 - a)) / out : 0;
      px[at + k] = uint8_t(std::lround(std::clamp(blended, 0.0f, 1.0f) * 255));
    };
    mix(0, c.r);
    mix(1, c.g);
    mix(2, c.b);
    px[at + 3] = uint8_t(std::lround(std::clamp(out, 0.0f, 1.0f) * 255));
  };

  float top = (float(height) - total) * 0.5f;  // y down from the texture's top
  for (size_t l = 0; l < lines.size(); ++l) {
    float baseline = top + metrics[l].ascent;
    float x = (float(width) - metrics[l].width) * 0.5f;
    for (const Glyph& g : lines[l]) {
      Face& f = faceOf(*g.run);
      float scale = stbtt_ScaleForPixelHeight(&f.info, g.run->size);
      int advance = 0, bearing = 0;
      stbtt_GetCodepointHMetrics(&f.info, g.codepoint, &advance, &bearing);
      int w = 0, h = 0, xoff = 0, yoff = 0;
      unsigned char* bitmap = stbtt_GetCodepointBitmap(&f.info, scale, scale, g.codepoint, &w, &h, &xoff, &yoff);
      if (bitmap) {
        // The offsets lead from the pen position on the baseline to the bitmap's top left corner.
        // Only this copy is rounded; x keeps its fraction, so rounding does not add up along the
        // line.
        int ox = int(std::lround(x)) + xoff, oy = int(std::lround(baseline)) + yoff;
        for (int j = 0; j < h; ++j)
          for (int i = 0; i < w; ++i) blend(ox + i, oy + j, g.run->color, bitmap[j * w + i] / 255.0f);
        stbtt_FreeBitmap(bitmap, nullptr);
      }
      // Outside the bitmap check, so a glyph with nothing to draw, such as a space, still moves
      // the pen.
      x += float(advance) * scale;
    }
    top += metrics[l].ascent + metrics[l].descent;
  }
  return tex;
}

}  // namespace engine
