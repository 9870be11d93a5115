// The UI's drawing data made without a window: the distance transform under the font's fields,
// the fields themselves, the one atlas of glyphs and pictures, the text layout drawn from it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/render/FontRaster.h"
#include "engine/render/SdfFont.h"
#include "engine/render/Texture.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/TextMetrics.h"
#include "engine/ui/UiAtlas.h"

namespace {

using namespace engine;

// Tests the UI's text drawing from the bottom up: squared distances on a grid, glyph fields built
// on a font, the atlas that packs glyphs and pictures, and the layout that places glyphs from it
// in a box. Where no usable font is found, the glyph and layout tests skip, while the atlas still
// runs with pictures alone. The atlas checks depend on their order, because asking for the changed
// area also clears it and a full atlas starts again only at a new frame.
TEST(DistanceTransform, MatchesTheNearestSeedFoundByBruteForce) {
  // A fixed seed gives the same grids on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  struct Case {
    int w, h, seeds;
  };
  for (const Case c : {Case{1, 1, 1}, Case{13, 1, 2}, Case{1, 9, 1}, Case{17, 11, 1}, Case{24, 19, 6}, Case{32, 32, 40}}) {
    // 1e20 marks a cell without a seed. It must stay far above any real result; the largest
    // possible here is 31 * 31 + 31 * 31 = 1922.
    std::vector<float> grid(size_t(c.w * c.h), 1e20f);
    std::vector<std::pair<int, int>> seeds;
    for (int s = 0; s < c.seeds; ++s) {
      int x = int(rng() % unsigned(c.w)), y = int(rng() % unsigned(c.h));
      // Two seeds may fall on the same cell; both write 0 and the search below takes the minimum,
      // so nothing changes.
      seeds.emplace_back(x, y);
      grid[size_t(y * c.w + x)] = 0;
    }
    SquaredDistanceTransform(grid, c.w, c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        float best = 1e30f;
        for (auto [sx, sy] : seeds) best = std::min(best, float((x - sx) * (x - sx) + (y - sy) * (y - sy)));
        // Exact comparison is right here: squared distances between cells are small whole numbers,
        // which a float holds without rounding.
        ASSERT_EQ(grid[size_t(y * c.w + x)], best) << c.w << "x" << c.h << " at " << x << "," << y;
      }
  }
}

// Gives null when the font cannot be used, which callers must check or pass on to an atlas that
// does without. Fonts is a local, so the returned font has to stand on its own after it is gone.
std::shared_ptr<const SdfFont> TestFont() {
  Fonts fonts;
  auto f = std::make_shared<const SdfFont>(fonts.regular());
  return f->ok() ? f : nullptr;
}

TEST(SdfFont, AGlyphsFieldIsInsideOnItsInkAndOutsideInItsHole) {
  auto font = TestFont();
  if (!font) GTEST_SKIP() << "no system font";
  SdfGlyph o = font->MakeGlyph('O');
  // The field carries a spread on each side of the ink, so a glyph with ink must be wider than two
  // of them.
  ASSERT_GT(o.width, 2 * SdfFont::kSpread);
  ASSERT_EQ(o.field.size(), size_t(o.width * o.height));
  auto at = [&](int x, int y) { return int(o.field[size_t(y * o.width + x)]); };
  EXPECT_EQ(at(0, 0), 0) << "the border lies a whole spread outside";
  EXPECT_LT(at(o.width / 2, o.height / 2), 100) << "the hole is outside";
  // Along the middle row from the left: outside, across the outline once into the ink.
  int crossings = 0;
  // 128 is the outline: lower is outside, the rest inside. The loop stops at the middle, so it
  // meets only the left stroke of the ring, once going in and once coming out.
  for (int x = 1; x < o.width / 2; ++x) crossings += (at(x - 1, o.height / 2) < 128) != (at(x, o.height / 2) < 128);
  EXPECT_EQ(crossings, 2) << "into the ring and out into the hole";
  EXPECT_GT(o.advance, 0);
  EXPECT_LT(o.top, 0) << "the glyph stands above the baseline";
  // A space has an advance and no ink; a code point the font lacks has neither.
  SdfGlyph space = font->MakeGlyph(' ');
  EXPECT_EQ(space.width, 0);
  EXPECT_GT(space.advance, 0);
  EXPECT_FALSE(font->HasGlyph(0x10FFFD));
  // Three bytes are no font; the constructor reports this through ok().
  EXPECT_FALSE(SdfFont(std::vector<unsigned char>{1, 2, 3}).ok());
}

TEST(UiAtlas, PicturesAndGlyphsShareOnePictureWithRepeatedEdges) {
  UiAtlas atlas(TestFont(), 256);
  auto pic = std::make_shared<Texture>(8, 4, Color::Red());
  // One odd pixel in a corner shows whether the rows are copied the right way up.
  pic->SetPixel(0, 0, Color::Blue());
  const UiAtlas::Place* p = atlas.Picture(pic);
  ASSERT_NE(p, nullptr);
  // The UVs span the picture's own 8 by 4 pixels and leave out the repeated border.
  EXPECT_NEAR((p->uvMax.x - p->uvMin.x) * 256, 8, 1e-4);
  EXPECT_NEAR((p->uvMax.y - p->uvMin.y) * 256, 4, 1e-4);
  auto pixel = [&](float u, float v, int dx = 0, int dy = 0) {
    const int x = int(std::floor(u * 256)) + dx, y = int(std::floor(v * 256)) + dy;
    const uint8_t* px = &atlas.pixels()[size_t(y * 256 + x) * 4];
    return Color(px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, px[3] / 255.0f);
  };
  EXPECT_EQ(pixel(p->uvMin.x, p->uvMin.y), Color::Blue()) << "its bottom-left pixel, rows bottom-up";
  EXPECT_EQ(pixel(p->uvMin.x, p->uvMin.y, -1, -1), Color::Blue()) << "its edge repeats outside it";
  EXPECT_EQ(pixel(p->uvMin.x, p->uvMin.y, 7, 3), Color::Red());
  EXPECT_EQ(atlas.Picture(pic), p) << "placed once";
  pic->SetPixel(0, 0, Color::Green());
  // The atlas notices the new pixel only when it is asked for the picture again; until then its
  // copy is the old one.
  atlas.Picture(pic);
  EXPECT_EQ(pixel(p->uvMin.x, p->uvMin.y), Color::Green()) << "a changed picture is copied again";
  EXPECT_EQ(atlas.Picture(std::make_shared<Texture>(UiAtlas::kMaxPicture + 1, 4)), nullptr) << "too large: its own texture";
  EXPECT_EQ(atlas.Picture(nullptr), nullptr);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  EXPECT_TRUE(atlas.TakeDirty(x0, y0, x1, y1));
  // The first call handed out the changed area and cleared it, so there is nothing left to report.
  EXPECT_FALSE(atlas.TakeDirty(x0, y0, x1, y1));
  atlas.Picture(pic);
  EXPECT_FALSE(atlas.TakeDirty(x0, y0, x1, y1)) << "an unchanged picture is not copied again";
  pic->SetPixel(1, 1, Color::Red());
  atlas.Picture(pic);
  ASSERT_TRUE(atlas.TakeDirty(x0, y0, x1, y1));
  // The border is 2 pixels on each side, so 8 wide becomes 12 and 4 high becomes 8.
  EXPECT_EQ(x1 - x0, 8 + 4) << "only the picture and its border";
  EXPECT_EQ(y1 - y0, 4 + 4);
  EXPECT_EQ(pixel(atlas.whiteUv().x, atlas.whiteUv().y), Color::White());
  if (atlas.font()) {
    const UiAtlas::Glyph* a = atlas.GlyphOf('A');
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->ink);
    EXPECT_TRUE(atlas.TakeDirty(x0, y0, x1, y1)) << "a new glyph changes pixels";
    EXPECT_EQ(atlas.GlyphOf('A'), a);
    EXPECT_EQ(atlas.GlyphOf(0x10FFFD)->advance, atlas.GlyphOf(0xFFFD)->advance) << "a missing glyph shows as the replacement";
    EXPECT_FALSE(atlas.GlyphOf(' ')->ink);
  }
}

TEST(UiAtlas, AFullAtlasStartsAgainOnceAPictureHasDied) {
  UiAtlas atlas(nullptr, 64);
  std::vector<std::shared_ptr<Texture>> kept;
  // The limit of 100 ends the loop if the atlas never fills. With its border a picture takes 24
  // pixels, so two fit side by side in 64 and a third does not.
  while (kept.size() < 100) {
    auto t = std::make_shared<Texture>(20, 20);
    // The picture that found no room dies here. It had no place in the atlas, so its death does
    // not make the next frame start again.
    if (!atlas.Picture(t)) break;
    kept.push_back(t);
  }
  ASSERT_GE(kept.size(), 2u);
  ASSERT_LT(kept.size(), 100u);
  auto late = std::make_shared<Texture>(20, 20);
  atlas.BeginFrame();
  EXPECT_EQ(atlas.Picture(late), nullptr) << "still full: every picture lives";
  // Drops the test's last reference to a placed picture, the death the atlas waits for.
  kept.pop_back();
  EXPECT_EQ(atlas.Picture(late), nullptr) << "not within a frame: its places are in use";
  atlas.BeginFrame();
  EXPECT_NE(atlas.Picture(late), nullptr) << "the next frame starts again";
  // Starting again clears the places of living pictures too, so only the late one is counted and
  // the others must be asked for anew.
  EXPECT_EQ(atlas.pictureCount(), 1u);
}

TEST(TextLayout, WrapsAtSpacesAlignsAndKeepsTheUiLineHeight) {
  UiAtlas atlas(TestFont(), 512);
  if (!atlas.font()) GTEST_SKIP() << "no system font";
  TextLayout layout;
  std::vector<PlacedGlyph> out;
  // Each call lays into a box from (100, 100), w wide and 200 high, with y growing downwards. The
  // list is emptied first, so indexes always start at the first glyph.
  auto lay = [&](const std::string& text, float w, TextAlign align) {
    out.clear();
    layout.Lay(atlas, text, 40, {100, 100}, {100 + w, 300}, align, out);
  };
  lay("ab cd", 1000, TextAlign::UpperLeft);
  ASSERT_EQ(out.size(), 4u) << "the space has no ink";
  const float lineTop = out[0].min.y;
  EXPECT_NEAR(out[0].min.x, 100, 6);
  lay("ab cd", 60, TextAlign::UpperLeft);
  ASSERT_EQ(out.size(), 4u);
  // Spaces are not placed, so index 0 is "a" and index 2 is "c".
  EXPECT_NEAR(out[2].min.x, out[0].min.x, 2) << "cd starts the second line";
  EXPECT_NEAR(out[2].min.y - out[0].min.y, 40 * kLineHeight, 1) << "a line is the UI's line height";
  lay("abcdefgh", 30, TextAlign::UpperLeft);
  EXPECT_GT(out.back().min.y, out.front().min.y) << "a word longer than the box breaks inside";
  lay("a\n\na", 1000, TextAlign::UpperLeft);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_NEAR(out[1].min.y - out[0].min.y, 2 * 40 * kLineHeight, 1) << "an empty line keeps its height";
  lay("mid", 200, TextAlign::MiddleCenter);
  // The gaps left and right of the ink are compared; the tolerance allows for the blank space that
  // glyphs carry at their sides.
  const float left = out.front().min.x - 100, right = 300 - out.back().max.x;
  EXPECT_NEAR(left, right, 8) << "centred";
  EXPECT_GT(out.front().min.y, lineTop + 50);
  lay("end", 200, TextAlign::LowerRight);
  EXPECT_NEAR(out.back().max.x, 300, 8);
  EXPECT_LT(out.back().max.y, 300);
  // Measuring for layout keeps the one fixed metric, whatever the font draws.
  EXPECT_EQ(MeasureText("ab cd", 40), Vec2(5 * kGlyphAdvance * 40, kLineHeight * 40));
}

}  // namespace
