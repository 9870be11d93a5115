// Rich text: the tags a label knows, what it does with the ones it does not, and a label in the
// world drawn in its run colours on its board.
#include <gtest/gtest.h>

#include "engine/render/MeshRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/ui/RichText.h"
#include "tests/support/TestSupport.h"

namespace {

using engine::Color;
using engine::ParseRichText;

// Checks the rich text parser with a table of sources and the runs each must give, then the label
// that draws such runs in the world. The parser needs only a string, a base colour and a base
// size. The label needs a scene and running frames, since its texture is made during a frame; its
// colours are then checked by counting pixels.
TEST(RichText, TagsSplitTheTextIntoStyledRuns) {
  const Color white = Color::White();
  struct Run {
    const char* text;
    Color color;
    float size;
    bool bold;
  };
  struct Case {
    const char* source;
    std::vector<Run> runs;
  };
  const Color red{1, 0, 0, 1};
  // Each source is parsed on a base of white, size 40, not bold. So <size=50%> gives 20, and
  // </size> returns to 40 while the red around it stays open.
  const Case cases[] = {
      {"plain", {{"plain", white, 40, false}}},
      {"<color=#ff0000>150</color> km/h", {{"150", red, 40, false}, {" km/h", white, 40, false}}},
      {"<color=red><size=50%>a</size>b</color>", {{"a", red, 20, false}, {"b", red, 40, false}}},
      {"<b>fast</b>", {{"fast", white, 40, true}}},
      {"<color=#00ff0080>x", {{"x", {0, 1, 0, 128 / 255.0f}, 40, false}}},
      // What is not a tag of ours stays text; a closer with no opener is dropped.
      {"a <wobble> b</color>", {{"a <wobble> b", white, 40, false}}},
      {"<color=#zz0000>x", {{"<color=#zz0000>x", white, 40, false}}},
      {"<size=-4>x <size=1e40>", {{"<size=-4>x <size=1e40>", white, 40, false}}},
      {"1 < 2", {{"1 < 2", white, 40, false}}},
  };
  for (const auto& c : cases) {
    auto runs = ParseRichText(c.source, white, 40);
    // The sizes must agree before the loop below indexes both lists.
    ASSERT_EQ(runs.size(), c.runs.size()) << c.source;
    for (size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(runs[i].text, c.runs[i].text) << c.source;
      EXPECT_EQ(runs[i].color, c.runs[i].color) << c.source;
      EXPECT_FLOAT_EQ(runs[i].size, c.runs[i].size) << c.source;
      EXPECT_EQ(runs[i].bold, c.runs[i].bold) << c.source;
    }
  }
  // Nesting past its depth keeps the outer style rather than growing without end.
  std::string deep;
  // All the tags name the same blue, so the expected colour does not depend on the depth at which
  // nesting stops.
  for (int i = 0; i < 10000; ++i) deep += "<color=#0000ff>";
  EXPECT_EQ(ParseRichText(deep + "x", white, 40).back().color, (Color{0, 0, 1, 1}));
}

class WorldTextTest : public testsupport::EngineTest {};

TEST_F(WorldTextTest, ASignIsDrawnInItsRunColoursOnItsBoardAndRedrawnOnChange) {
  auto* sign = scene().CreateObject("SpeedText");
  auto* label = sign->AddComponent<engine::WorldText>();
  label->text = "<color=#ff0000>100</color> <color=#00ff00>km/h</color>";
  label->width = 2;
  label->height = 1;
  RunFrames(1);
  auto tex = label->texture();
  ASSERT_TRUE(tex) << "the system's DejaVu font is read";
  // A board of 2 by 1 units gives 256 by 128 pixels, that is 128 per unit.
  EXPECT_EQ(tex->width(), 256);
  EXPECT_EQ(tex->height(), 128);
  int red = 0, green = 0, board = 0;
  for (int y = 0; y < tex->height(); ++y)
    for (int x = 0; x < tex->width(); ++x) {
      Color c = tex->GetPixel(x, y);
      // The limits leave out the blended pixels at glyph edges, and no pixel can count for two of
      // the three groups.
      if (c.r > 0.8f && c.g < 0.2f) ++red;
      if (c.g > 0.8f && c.r < 0.2f) ++green;
      if (c.r < 0.1f && c.g < 0.1f) ++board;
    }
  EXPECT_GT(red, 100);
  EXPECT_GT(green, 100);
  EXPECT_GT(board, tex->width() * tex->height() / 2) << "mostly the board around the text";
  // The board is drawn by a child object; the count is checked first because children()[0] needs
  // one to exist.
  auto* quad = sign->childCount() ? sign->children()[0]->GetComponent<engine::MeshRenderer>() : nullptr;
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(quad->mesh, "quad");
  EXPECT_EQ(quad->materials().front()->mainTexture, tex);

  label->text = "110 km/h";
  RunFrames(1);
  // A redraw gives another texture object, so a texture fetched earlier does not show the new
  // text.
  EXPECT_NE(label->texture(), tex) << "a new text is drawn again";
  auto again = label->texture();
  RunFrames(3);
  EXPECT_EQ(label->texture(), again) << "and only then";
}

}  // namespace
