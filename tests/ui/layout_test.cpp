// Rect layout: anchors, pivot, stretching, rotation and scale into screen corners, nested
// parents and the canvas scale rule.
#include <gtest/gtest.h>

#include <optional>

#include "tests/ui/UiFixture.h"

namespace uitest {
namespace {

// Plain values for one rect; the defaults give a 100 by 100 rect in the middle of its parent. The
// size is added to the span between the anchors: with anchors 0 and 1 in a width of 1920, a size
// of -20 gives 1900.
struct RectSetup {
  Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f};
  Vec2 pos{0, 0}, size{100, 100};
  // Degrees, counter-clockwise around the pivot.
  float rotZ = 0;
  Vec3 scale{1, 1, 1};
};

struct LayoutCase {
  const char* name;
  friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
  Vec2 screen;
  // Left empty, the child hangs directly on the canvas.
  std::optional<RectSetup> parent;
  RectSetup child;
  std::array<Vec2, 4> corners;  // bottom-left, top-left, top-right, bottom-right
};

// Overwrites everything that MakeRect chose, anchors included, so a case depends on its setup
// alone. Rotation and scale are set on the object's transform, the rest on its RectTransform.
void Apply(Object* o, const RectSetup& s) {
  auto* rt = o->GetComponent<RectTransform>();
  rt->anchorMin = s.anchorMin;
  rt->anchorMax = s.anchorMax;
  rt->pivot = s.pivot;
  rt->anchoredPosition = s.pos;
  rt->sizeDelta = s.size;
  o->transform().SetLocalEulerAngles({0, 0, s.rotZ});
  o->transform().SetLocalScale(s.scale);
}

class LayoutTable : public UiTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(LayoutTable, WorldCornersInScreenPixels) {
  const LayoutCase& c = GetParam();
  // The canvas scale follows from the screen size, so the size must be in place before corners are
  // read.
  Screen::SetSize(int(c.screen.x), int(c.screen.y));
  Object* parent = canvasObject;
  if (c.parent) {
    parent = MakeRect("Parent", canvasObject, {0, 0}, {0, 0});
    Apply(parent, *c.parent);
  }
  Object* child = MakeRect("Child", parent, {0, 0}, {0, 0});
  Apply(child, c.child);
  // No frame is run before this: the corners have to reflect the values just set.
  auto got = child->GetComponent<RectTransform>()->GetWorldCorners();
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(got[i].x, c.corners[i].x, 1e-3) << c.name << " corner " << i;
    EXPECT_NEAR(got[i].y, c.corners[i].y, 1e-3) << c.name << " corner " << i;
  }
}

// The size at which the canvas scale is 1, so canvas units and pixels are the same in cases that
// use it.
const Vec2 kRef{1920, 1080};
// The arguments go into RectSetup by position, so their order must stay that of its fields.
RectSetup Setup(Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 pos, Vec2 size, float rot = 0, Vec3 scale = {1, 1, 1}) {
  return {aMin, aMax, pivot, pos, size, rot, scale};
}

// Corner order belongs to the rect, not to the screen. Turned by 90 degrees, the bottom-left
// offset (-50, -25) becomes (25, -50), which from the centre at 960, 540 is (985, 490). With the
// parent turned by 180, its left half ends up on the right, at 960..1060.
INSTANTIATE_TEST_SUITE_P(
    Rects, LayoutTable,
    ::testing::Values(
        LayoutCase{"centred", kRef, {}, Setup({.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}),
                   {{{910, 515}, {910, 565}, {1010, 565}, {1010, 515}}}},
        LayoutCase{"bottom-left pivot", kRef, {}, Setup({0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}),
                   {{{10, 20}, {10, 70}, {110, 70}, {110, 20}}}},
        LayoutCase{"top-right corner", kRef, {}, Setup({1, 1}, {1, 1}, {1, 1}, {-10, -10}, {200, 100}),
                   {{{1710, 970}, {1710, 1070}, {1910, 1070}, {1910, 970}}}},
        LayoutCase{"stretch with margins", kRef, {}, Setup({0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {-20, -40}),
                   {{{10, 20}, {10, 1060}, {1910, 1060}, {1910, 20}}}},
        LayoutCase{"top bar", kRef, {}, Setup({0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 100}),
                   {{{0, 980}, {0, 1080}, {1920, 1080}, {1920, 980}}}},
        // Anchored position counts from the anchors' point at the pivot's fractions.
        LayoutCase{"stretch pivot offset", kRef, {}, Setup({0, 0}, {0.5f, 1}, {0, 0}, {5, 0}, {0, 0}),
                   {{{5, 0}, {5, 1080}, {965, 1080}, {965, 0}}}},
        LayoutCase{"turned 90 about the pivot", kRef, {}, Setup({.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, 90),
                   {{{985, 490}, {935, 490}, {935, 590}, {985, 590}}}},
        LayoutCase{"scaled about a corner pivot", kRef, {}, Setup({0, 0}, {0, 0}, {0, 0}, {100, 100}, {10, 10}, 0, {2, 2, 1}),
                   {{{100, 100}, {100, 120}, {120, 120}, {120, 100}}}},
        LayoutCase{"nested in a parent's corner", kRef, Setup({0, 0}, {0, 0}, {0, 0}, {100, 100}, {400, 200}),
                   Setup({1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 50}),
                   {{{450, 250}, {450, 300}, {500, 300}, {500, 250}}}},
        LayoutCase{"left half of a turned parent", kRef,
                   Setup({.5f, .5f}, {.5f, .5f}, {.5f, .5f}, {0, 0}, {200, 100}, 180),
                   Setup({0, 0}, {0.5f, 1}, {.5f, .5f}, {0, 0}, {0, 0}),
                   {{{1060, 590}, {1060, 490}, {960, 490}, {960, 590}}}},
        LayoutCase{"scaled parent scales the child's offset", kRef,
                   Setup({0, 0}, {0, 0}, {0, 0}, {0, 0}, {100, 100}, 0, {2, 2, 1}),
                   Setup({0, 0}, {0, 0}, {0, 0}, {10, 10}, {10, 10}),
                   {{{20, 20}, {20, 40}, {40, 40}, {40, 20}}}},
        // Half the reference height: canvas units are half a pixel.
        LayoutCase{"canvas scale on a small screen", {960, 540}, {}, Setup({0, 0}, {0, 0}, {0, 0}, {100, 100}, {200, 100}),
                   {{{50, 50}, {50, 100}, {150, 100}, {150, 50}}}},
        LayoutCase{"stretch fills any screen", {2400, 1080}, {}, Setup({0, 0}, {1, 1}, {.5f, .5f}, {0, 0}, {0, 0}),
                   {{{0, 0}, {0, 1080}, {2400, 1080}, {2400, 0}}}}),
    [](const ::testing::TestParamInfo<LayoutCase>& i) {
      // Test names may hold only letters, digits and underscores, so "top-right corner" turns into
      // "top_right_corner"; the results must differ from case to case.
      std::string n = i.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(UiTest, CanvasScaleRule) {
  struct Case {
    Vec2 screen;
    Canvas::ScaleMode mode;
    // A match of 0 follows the width and 1 the height. The factor decides the scale in
    // ConstantPixelSize mode, where 2 gives 2.
    float match, factor, scale;
  };
  // In between, the two ratios are blended geometrically: at 1920x540 they are 1 and 0.5, and a
  // match of 0.5 gives the root of 0.5, about 0.71, where a plain average would give 0.75.
  const Case cases[] = {
      {{1920, 1080}, Canvas::ScaleMode::ScaleWithScreenSize, 1, 1, 1},
      {{2400, 1080}, Canvas::ScaleMode::ScaleWithScreenSize, 1, 1, 1},       // wider phone: height rules
      {{1280, 720}, Canvas::ScaleMode::ScaleWithScreenSize, 1, 1, 720.0f / 1080},
      {{1920, 540}, Canvas::ScaleMode::ScaleWithScreenSize, 0, 1, 1},        // width rules
      {{1920, 540}, Canvas::ScaleMode::ScaleWithScreenSize, 0.5f, 1, std::sqrt(0.5f)},
      {{1920, 1080}, Canvas::ScaleMode::ConstantPixelSize, 1, 2, 2},
  };
  for (const Case& c : cases) {
    // One canvas serves all cases, so every input is set anew each time and nothing carries over
    // from the case before.
    Screen::SetSize(int(c.screen.x), int(c.screen.y));
    canvas->uiScaleMode = c.mode;
    canvas->matchWidthOrHeight = c.match;
    canvas->scaleFactor = c.factor;
    EXPECT_NEAR(canvas->scale(), c.scale, 1e-5) << c.screen.x << "x" << c.screen.y << " match " << c.match;
    // The canvas rect always covers the screen exactly.
    auto corners = canvasObject->GetComponent<RectTransform>()->GetWorldCorners();
    // Covering the screen means that the canvas measures screen size divided by scale in its own
    // units: at scale 2 it is 960 by 540 units and still ends at 1920, 1080.
    EXPECT_NEAR(corners[0].x, 0, 1e-3);
    EXPECT_NEAR(corners[2].x, c.screen.x, 1e-3);
    EXPECT_NEAR(corners[2].y, c.screen.y, 1e-3);
  }
}

TEST_F(UiTest, RectPositionAndInverseAgree) {
  Object* parent = MakeRect("Parent", nullptr, {600, 400}, {300, 200});
  // Turning and scaling the parent makes the order of the transforms matter; with a plain parent,
  // a wrong order or a missing inverse could go unnoticed.
  parent->transform().SetLocalEulerAngles({0, 0, 30});
  parent->transform().SetLocalScale({1.5f, 1.5f, 1});
  Object* child = MakeRect("Child", parent, {40, -20}, {60, 30});
  auto* rt = child->GetComponent<RectTransform>();
  // The rect starts at -0.25 * 60 = -15 and -0.75 * 30 = -22.5 from this pivot, so it ends at 45
  // and 7.5.
  rt->pivot = {0.25f, 0.75f};

  // rect() is relative to the pivot.
  EXPECT_EQ(rt->rect(), Rect(-15, -22.5f, 60, 30));
  // A screen point maps back to the local point it came from.
  Vec2 local;
  ASSERT_TRUE(rt->ScreenPointToLocal(ToScreen(rt->localToScreenMatrix(), {7, -3}), &local));
  EXPECT_NEAR(local.x, 7, 1e-3);
  EXPECT_NEAR(local.y, -3, 1e-3);
  // The two points lie one unit either side of the right edge at 45, and both are below the top at
  // 7.5, so only x decides.
  EXPECT_TRUE(rt->ContainsScreenPoint(ToScreen(rt->localToScreenMatrix(), {44, 7})));
  EXPECT_FALSE(rt->ContainsScreenPoint(ToScreen(rt->localToScreenMatrix(), {46, 7})));

  // SetPosition puts the pivot on the screen point, under the turned and scaled parent.
  rt->SetPosition({700, 500});
  EXPECT_NEAR(rt->position().x, 700, 1e-3);
  EXPECT_NEAR(rt->position().y, 500, 1e-3);
}

TEST_F(UiTest, TransformLocalPositionAddsToAnchoredPosition) {
  Object* o = MakeRect("Icon", nullptr, {100, 100}, {10, 10});
  // Added to the anchored position, not put in its place: 100 - 30 = 70 and 100 + 5 = 105.
  o->transform().SetLocalPosition({-30, 5, 0});
  Vec2 p = o->GetComponent<RectTransform>()->position();
  EXPECT_NEAR(p.x, 70, 1e-4);
  EXPECT_NEAR(p.y, 105, 1e-4);
}

TEST_F(UiTest, OffsetsAndSizeWithAnchors) {
  Object* o = MakeRect("Panel", nullptr, {0, 0}, {0, 0});
  auto* rt = o->GetComponent<RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->pivot = {0.5f, 0.5f};
  // Offsets run from each anchor to the matching corner, so a margin at the top or right is
  // negative: 1920 - 30 = 1890 and 1080 - 40 = 1040.
  rt->SetOffsetMin({10, 20});
  rt->SetOffsetMax({-30, -40});
  auto c = rt->GetWorldCorners();
  EXPECT_NEAR(c[0].x, 10, 1e-3);
  EXPECT_NEAR(c[0].y, 20, 1e-3);
  EXPECT_NEAR(c[2].x, 1890, 1e-3);
  EXPECT_NEAR(c[2].y, 1040, 1e-3);

  // The anchors still span the full 1920, so the size delta has to make up the difference: 500 -
  // 1920 = -1420.
  rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 500);
  EXPECT_NEAR(rt->rect().width, 500, 1e-3);
}

TEST_F(UiTest, RectWithoutCanvasLaysOutInTheScreen) {
  // Built without MakeRect so that it has no canvas above it; its anchors then refer to the
  // screen, and a size of 0 fills all of it.
  Object* loose = scene().CreateObject("Loose");
  auto* rt = loose->AddComponent<RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->sizeDelta = {0, 0};
  EXPECT_EQ(rt->canvas(), nullptr);
  EXPECT_EQ(rt->rect().size(), Vec2(1920, 1080));
}

}  // namespace
}  // namespace uitest
