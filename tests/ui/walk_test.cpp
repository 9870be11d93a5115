// The canvas walk keeps what it learnt: the flattened canvases until the hierarchy changes, and
// each rect's layout until its inputs change. These tests catch a kept view going stale.
#include <gtest/gtest.h>

#include "tests/ui/UiFixture.h"

namespace uitest {
namespace {

std::vector<std::string> Drawn() {
  std::vector<std::string> out;
  for (auto& c : FrameDrawList().commands) out.push_back(c.source);
  return out;
}

TEST_F(UiTest, LayoutIsMadeAgainOnlyWhereItsInputsChanged) {
  Object* panel = MakeRect("Panel", nullptr, {500, 500}, {400, 400});
  Image* a = MakeImage("A", panel, {0, 0}, {50, 50});
  MakeImage("B", panel, {100, 0}, {50, 50});
  Image* far = MakeImage("Far", nullptr, {1500, 800}, {50, 50});
  for (int i = 0; i < 200; ++i) scene().CreateObject("Prop")->transform().SetPosition({float(i), 0, 0});
  RunFrames(2);
  CanvasWalk& walk = *events().walk();
  EXPECT_EQ(walk.layoutsLastVisit(), 0u) << "nothing changed: nothing laid out";
  EXPECT_FALSE(walk.rebuiltLastVisit());

  // A rect's field, then a transform's local pose: that object alone, then it and its children.
  a->rectTransform()->anchoredPosition = {10, 0};
  RunFrames(1);
  EXPECT_EQ(walk.layoutsLastVisit(), 1u);
  EXPECT_TRUE(events().HitTest({510, 500}) == a);
  panel->transform().SetLocalScale({2, 2, 1});
  RunFrames(1);
  EXPECT_EQ(walk.layoutsLastVisit(), 3u) << "the panel and its two children";
  EXPECT_TRUE(events().HitTest({520, 500}) == a) << "hit tests see the new layout at once";

  // The world moving beside the UI changes nothing of it.
  for (auto& o : scene().objects())
    if (o->name() == "Prop") o->transform().SetPosition({0, 1, 0});
  RunFrames(1);
  EXPECT_EQ(walk.layoutsLastVisit(), 0u);
  EXPECT_FALSE(walk.rebuiltLastVisit());

  // Active flags, enabling, parents and destruction are seen by the next walk, hit test or draw.
  far->object().SetActive(false);
  EXPECT_EQ(events().HitTest({1500, 800}), nullptr);
  far->object().SetActive(true);
  EXPECT_TRUE(events().HitTest({1500, 800}) == far);
  far->SetEnabled(false);
  EXPECT_EQ(events().HitTest({1500, 800}), nullptr);
  far->SetEnabled(true);
  far->object().SetParent(panel, false);  // now laid out in the scaled panel
  EXPECT_EQ(events().HitTest({1500, 800}), nullptr);
  Destroy(&a->object());
  RunFrames(1);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"Canvas/Panel/B", "Canvas/Panel/Far"}));
  MakeImage("New", nullptr, {100, 100}, {20, 20});
  EXPECT_NE(events().HitTest({100, 100}), nullptr) << "a widget added between frames takes hits";
}

TEST_F(UiTest, CanvasesFollowTheirSettingsAndTheScreen) {
  Object* top = scene().CreateObject("Top");
  Canvas* second = top->AddComponent<Canvas>();
  MakeImage("Over", top, {0, 0}, {100, 100});  // centred on the screen
  Image* under = MakeImage("Under", nullptr, {960, 540}, {100, 100});
  RunFrames(1);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"Canvas/Under", "Top/Over"}));
  canvas->sortingOrder = 10;  // a plain field: read by every walk
  RunFrames(1);
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"Top/Over", "Canvas/Under"}));
  EXPECT_TRUE(events().HitTest({960, 540}) == under);

  second->SetEnabled(false);
  RunFrames(1);
  EXPECT_EQ(Drawn(), std::vector<std::string>{"Canvas/Under"});
  second->SetEnabled(true);

  // A smaller screen scales every canvas, and the layouts below follow.
  Screen::SetSize(960, 540);
  RunFrames(1);
  EXPECT_TRUE(events().HitTest({480 + 20, 270}) == under) << "half size: the rect is 50 px wide";
  EXPECT_EQ(events().HitTest({480 + 40, 270 + 40}), nullptr);
}

}  // namespace
}  // namespace uitest
