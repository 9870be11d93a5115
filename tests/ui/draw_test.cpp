// What canvases put in the frame's draw list: order, the top-left flip, canvas group alpha,
// mask clipping, partial fills, text size.
#include <gtest/gtest.h>

#include "tests/ui/UiFixture.h"

namespace uitest {
namespace {

// The pointers lead into the frame's own draw list, which is rebuilt each frame, so call this
// again after RunFrames instead of keeping the result.
std::vector<const DrawCommand*> Commands() {
  std::vector<const DrawCommand*> out;
  for (auto& c : FrameDrawList().commands) out.push_back(&c);
  return out;
}
// Finds the first command by the hierarchy path of the object that drew it, such as
// "Canvas/Panel/Child". Null means the object drew nothing, which some tests below expect.
const DrawCommand* CommandOf(const std::string& source) {
  for (auto& c : FrameDrawList().commands)
    if (c.source == source) return &c;
  return nullptr;
}

// The lower sortingOrder draws first, so the fixture's canvas comes before Top with its 5. Within
// a canvas a parent comes before its children, and a whole subtree before the next sibling.
TEST_F(UiTest, CanvasesDrawBySortingOrderThenHierarchy) {
  Object* top = scene().CreateObject("Top");  // created first, drawn last
  top->AddComponent<Canvas>()->sortingOrder = 5;
  MakeImage("Popup", top, {500, 500}, {10, 10});
  Image* panel = MakeImage("Panel", nullptr, {100, 100}, {10, 10});
  MakeImage("Child", &panel->object(), {0, 0}, {5, 5});
  MakeImage("Sibling", nullptr, {200, 200}, {10, 10});
  // Two ways to be left out of the drawing: an inactive object here, a disabled component on the
  // next line.
  MakeImage("Hidden", nullptr, {300, 300}, {10, 10})->object().SetActive(false);
  MakeImage("Off", nullptr, {300, 300}, {10, 10})->SetEnabled(false);
  RunFrames(1);
  std::vector<std::string> order;
  for (auto* c : Commands()) order.push_back(c->source);
  EXPECT_EQ(order, (std::vector<std::string>{"Canvas/Panel", "Canvas/Panel/Child", "Canvas/Sibling", "Top/Popup"}));

  RunFrames(1);
  EXPECT_EQ(Commands().size(), 4u);  // drawn afresh each frame, not piled up
  EXPECT_EQ(backend().lastDrawCommandCount(), 4u);
}

// Layout counts y up from the bottom and the draw list counts it down from the top, so y becomes
// 1080 - y: the bottom edge 0 turns into 1080 and the top edge 50 into 1030. The corners run from
// bottom-left through top-left and top-right to bottom-right, an order the other tests index by.
TEST_F(UiTest, QuadCornersAreTopDown) {
  Image* img = MakeImage("Img", nullptr, {50, 25}, {100, 50});  // x 0..100, y 0..50 from the bottom
  img->color = Color::Red();
  RunFrames(1);
  const DrawCommand* c = CommandOf("Canvas/Img");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->kind, DrawCommand::Kind::Quad);
  EXPECT_EQ(c->corners[0], Vec2(0, 1080));   // bottom-left
  EXPECT_EQ(c->corners[1], Vec2(0, 1030));   // top-left
  EXPECT_EQ(c->corners[2], Vec2(100, 1030)); // top-right
  EXPECT_EQ(c->corners[3], Vec2(100, 1080)); // bottom-right
  EXPECT_EQ(c->color, Color::Red());
  EXPECT_FALSE(c->clip);
}

// A graphic's alpha is its own colour's alpha times that of each group from its object upwards.
// Inner gets 0.8 * 0.5 * 0.5 = 0.2, and Label, which has no group itself, 1 * 0.5 * 0.5 = 0.25.
TEST_F(UiTest, CanvasGroupAlphaMultipliesDownTheTree) {
  Image* outer = MakeImage("Outer", nullptr, {500, 500}, {100, 100});
  outer->object().AddComponent<CanvasGroup>()->alpha = 0.5f;
  Image* inner = MakeImage("Inner", &outer->object(), {0, 0}, {50, 50});
  inner->color = Color(1, 1, 1, 0.8f);
  inner->object().AddComponent<CanvasGroup>()->alpha = 0.5f;
  Image* own = MakeImage("Own", &outer->object(), {0, 0}, {50, 50});
  auto* ownGroup = own->object().AddComponent<CanvasGroup>();
  ownGroup->alpha = 0.9f;
  // Cuts the chain at this group, so Outer's 0.5 is left out and Own keeps 0.9 instead of 0.45.
  ownGroup->ignoreParentGroups = true;
  Text* label = MakeRect("Label", &inner->object(), {0, 0}, {50, 50})->AddComponent<Text>();
  label->text = "+3000";
  label->color = Color::White();
  RunFrames(1);
  EXPECT_FLOAT_EQ(CommandOf("Canvas/Outer")->color.a, 0.5f);
  EXPECT_FLOAT_EQ(CommandOf("Canvas/Outer/Inner")->color.a, 0.8f * 0.25f);
  EXPECT_FLOAT_EQ(CommandOf("Canvas/Outer/Inner/Label")->color.a, 0.25f);
  EXPECT_FLOAT_EQ(CommandOf("Canvas/Outer/Own")->color.a, 0.9f);

  // The pulse of a reward label: alpha set each frame shows in the next drawing.
  outer->object().GetComponent<CanvasGroup>()->alpha = 1;
  // With Outer at 1 only Inner's group still dims the label: 1 * 0.5 = 0.5.
  RunFrames(1);
  EXPECT_FLOAT_EQ(CommandOf("Canvas/Outer/Inner/Label")->color.a, 0.5f);
}

TEST_F(UiTest, MasksClipTheirDescendantsAndNestedMasksIntersect) {
  Image* frame = MakeImage("Frame", nullptr, {200, 200}, {200, 100});  // x 100..300, y 150..250
  frame->object().AddComponent<Mask>();
  Image* inner = MakeImage("Inner", &frame->object(), {50, 0}, {200, 200});  // x 150..350, y 100..300
  // The mask's own picture is not drawn, yet its rect still clips what lies below it.
  inner->object().AddComponent<Mask>()->showMaskGraphic = false;
  // Larger than both masks, so the clip box comes from their overlap alone: x from max(100, 150)
  // to min(300, 350), y from max(150, 100) to min(250, 300). Flipped, y 250 becomes 830 and y 150
  // becomes 930.
  MakeImage("Picture", &inner->object(), {0, 0}, {1000, 1000});
  RunFrames(1);
  const DrawCommand* f = CommandOf("Canvas/Frame");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->clip);                               // a mask does not clip itself
  EXPECT_EQ(CommandOf("Canvas/Frame/Inner"), nullptr);  // hidden mask graphic
  const DrawCommand* p = CommandOf("Canvas/Frame/Inner/Picture");
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->clip);
  // x 150..300, y 150..250 from the bottom: top-down y 830..930.
  EXPECT_EQ(p->clipMin, Vec2(150, 830));
  EXPECT_EQ(p->clipMax, Vec2(300, 930));
}

// A fill cuts the quad and its texture range by the same share, so the picture is cropped and not
// squeezed. At 0.25 a horizontal fill keeps 50 of 200 pixels, from the left for origin 0 and from
// the right (150..200, u 0.75..1) for origin 1. The vertical one keeps the lowest 25 of 100
// pixels, so its top edge is at 1080 - 25 = 1055.
TEST_F(UiTest, FilledImagesDrawOnlyTheirPart) {
  struct Case {
    Image::FillMethod method;
    int origin;
    Vec2 min, max;  // expected top-down bounds
    Vec2 uvMin, uvMax;
  };
  // The image covers x 0..200, y 0..100 from the bottom (top-down y 980..1080).
  const Case cases[] = {
      {Image::FillMethod::Horizontal, 0, {0, 980}, {50, 1080}, {0, 0}, {0.25f, 1}},
      {Image::FillMethod::Horizontal, 1, {150, 980}, {200, 1080}, {0.75f, 0}, {1, 1}},
      {Image::FillMethod::Vertical, 0, {0, 1055}, {200, 1080}, {0, 0}, {1, 0.25f}},
  };
  Image* bar = MakeImage("Bar", nullptr, {100, 50}, {200, 100});
  bar->type = Image::Type::Filled;
  bar->fillAmount = 0.25f;
  for (const Case& c : cases) {
    bar->fillMethod = c.method;
    bar->fillOrigin = c.origin;
    RunFrames(1);
    const DrawCommand* cmd = CommandOf("Canvas/Bar");
    ASSERT_NE(cmd, nullptr);
    // Corner 1 is top-left and corner 3 bottom-right, so the two give the top-down bounds.
    EXPECT_EQ(cmd->corners[1], c.min);
    EXPECT_EQ(cmd->corners[3], c.max);
    EXPECT_EQ(cmd->uvMin, c.uvMin);
    EXPECT_EQ(cmd->uvMax, c.uvMax);
  }
  // An empty bar leaves no command at all, rather than a quad of zero width.
  bar->fillAmount = 0;
  RunFrames(1);
  EXPECT_EQ(CommandOf("Canvas/Bar"), nullptr);
}

TEST_F(UiTest, RoundedSpritesAskForTheirCornersInPixelsOfTheCanvasScale) {
  Screen::SetSize(960, 540);  // half the reference size: half the pixels
  auto rounded = std::make_shared<Sprite>();
  rounded->texture = std::make_shared<Texture>(8, 8);
  rounded->cornerRadius = 20;
  rounded->outline = 4;
  auto plain = std::make_shared<Sprite>();
  // Both sprites share one texture, so the differing corner radius can only come from the sprite's
  // own settings.
  plain->texture = rounded->texture;
  MakeImage("Rounded", nullptr, {100, 100}, {200, 100})->sprite = rounded;
  MakeImage("Plain", nullptr, {400, 100}, {200, 100})->sprite = plain;
  RunFrames(1);
  const DrawCommand* r = CommandOf("Canvas/Rounded");
  const DrawCommand* p = CommandOf("Canvas/Plain");
  ASSERT_TRUE(r && p);
  // The canvas scale is 960 / 1920 = 0.5, which takes the radius from 20 to 10 and the outline
  // from 4 to 2.
  EXPECT_FLOAT_EQ(r->cornerRadius, 10);
  EXPECT_FLOAT_EQ(r->outline, 2);
  EXPECT_EQ(r->texture, rounded->texture) << "the picture stays for readers of the draw list";
  EXPECT_EQ(p->cornerRadius, 0);
}

TEST_F(UiTest, TextScalesWithTheCanvas) {
  Screen::SetSize(960, 540);
  Text* t = MakeRect("Title", nullptr, {100, 100}, {300, 60})->AddComponent<Text>();
  t->text = "press play to continue";
  t->fontSize = 40;
  t->alignment = TextAlign::MiddleCenter;
  MakeRect("Empty", nullptr, {100, 100}, {300, 60})->AddComponent<Text>();  // nothing to draw
  RunFrames(1);
  // Only Title is counted: a Text with no characters adds no command.
  ASSERT_EQ(Commands().size(), 1u);
  const DrawCommand* c = CommandOf("Canvas/Title");
  EXPECT_EQ(c->kind, DrawCommand::Kind::Text);
  EXPECT_EQ(c->text, "press play to continue");
  // Font size and rect reach the draw list in pixels, at half their canvas values: 40 becomes 20,
  // and the width 300 becomes 150.
  EXPECT_FLOAT_EQ(c->fontSize, 20);
  EXPECT_EQ(c->align, TextAlign::MiddleCenter);
  EXPECT_FLOAT_EQ(c->corners[2].x - c->corners[1].x, 150);  // the rect, in pixels
  // The preferred width stays in canvas units, so the scale has no part in it: 22 characters at
  // half the font size of 40 make 440.
  EXPECT_FLOAT_EQ(t->preferredWidth(), 22 * 0.5f * 40);
}

}  // namespace
}  // namespace uitest
