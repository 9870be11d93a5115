// The immediate-mode GUI on the core's GUI passes: the events a pointer makes, drawing only on
// Repaint, button clicks, text measuring and skins.
#include <gtest/gtest.h>

#include "engine/ui/TextMetrics.h"
#include "engine/ui/UiAssets.h"
#include "tests/ui/UiFixture.h"

namespace uitest {
namespace {

// Records every GUI event it sees and draws a box and a button in each.
class GuiProbe : public Component {
 public:
  std::vector<GuiEvent> events;
  int clicks = 0;
  Rect buttonRect{100, 100, 200, 50};
  void OnGui() override {
    events.push_back(GuiPass::current());
    Gui::Box(Rect(10, 10, 150, 40), "Player Name");
    if (Gui::Button(buttonRect, "Go")) ++clicks;
  }
  std::vector<GuiEvent> PointerEvents() const {
    std::vector<GuiEvent> out;
    for (auto& e : events)
      if (e.type != GuiEventType::Layout && e.type != GuiEventType::Repaint) out.push_back(e);
    return out;
  }
};

class GuiTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    probe = scene().CreateObject("Probe")->AddComponent<GuiProbe>();
  }
  size_t GuiCommands() const {
    size_t n = 0;
    for (auto& c : FrameDrawList().commands)
      if (c.source == "GUI") ++n;
    return n;
  }
  GuiProbe* probe = nullptr;
};

class DragProbe : public Component, public IDragHandler {
 public:
  std::vector<Vec2> deltas;
  void OnDrag(PointerEventData& e) override { deltas.push_back(e.delta); }
};

TEST_F(GuiTest, PressDragReleaseMakesGuiEventsAndDragDeltas) {
  auto* drag = MakeImage("Panel", nullptr, {960, 540}, {600, 400})->object().AddComponent<DragProbe>();
  Press({900, 500});
  Move({950, 480});
  Move({990, 470});
  Release({990, 470});

  auto pointer = probe->PointerEvents();
  ASSERT_EQ(pointer.size(), 4u);
  EXPECT_EQ(pointer[0].type, GuiEventType::MouseDown);
  EXPECT_EQ(pointer[1].type, GuiEventType::MouseDrag);
  EXPECT_EQ(pointer[2].type, GuiEventType::MouseDrag);
  EXPECT_EQ(pointer[3].type, GuiEventType::MouseUp);
  // GUI positions count from the top left.
  EXPECT_EQ(pointer[0].mousePosition, Vec2(900, 1080 - 500));
  EXPECT_EQ(pointer[2].mousePosition, Vec2(990, 1080 - 470));
  // Every frame ends with one Repaint.
  EXPECT_EQ(probe->events.back().type, GuiEventType::Repaint);

  // The same pointer, seen by the event system (origin bottom-left, y up).
  EXPECT_EQ(drag->deltas, (std::vector<Vec2>{{50, -20}, {40, -10}}));
}

TEST_F(GuiTest, DrawsOnlyDuringRepaint) {
  Press({500, 500});  // Layout, Layout, MouseDown, Repaint: four passes, one drawing
  EXPECT_EQ(probe->events.size(), 4u);
  // The box: background and text; the button: background and text.
  EXPECT_EQ(GuiCommands(), 4u);
  RunFrames(1);
  EXPECT_EQ(GuiCommands(), 4u);  // a new frame starts a new list

  // Outside a GUI pass nothing draws.
  Gui::Box(Rect(0, 0, 10, 10), "x");
  Gui::Label(Rect(0, 0, 10, 10), "x");
  EXPECT_EQ(GuiCommands(), 4u);

  const DrawCommand* text = nullptr;
  for (auto& c : FrameDrawList().commands)
    if (c.kind == DrawCommand::Kind::Text && c.text == "Player Name") text = &c;
  ASSERT_NE(text, nullptr);
  // Inside the box's padding, top-left origin: corners bottom-left, top-left, ...
  EXPECT_EQ(text->corners[1], Vec2(14, 14));
  EXPECT_EQ(text->corners[0], Vec2(14, 46));
  EXPECT_EQ(text->align, TextAlign::UpperCenter);
}

TEST_F(GuiTest, ButtonClicksOnReleaseInsideAfterPressInside) {
  auto click = [&](Vec2 down, Vec2 up) {
    int before = probe->clicks;
    Press(down);
    Release(up);
    return probe->clicks - before;
  };
  // Screen points are bottom-left; the button is x 100..300, y 100..150 from the top.
  const Vec2 inside{150, 1080 - 120}, outside{600, 1080 - 600};
  EXPECT_EQ(click(inside, inside), 1);
  EXPECT_EQ(click(inside, outside), 0);
  EXPECT_EQ(click(outside, inside), 0);
  EXPECT_EQ(click(inside, {290, 1080 - 140}), 1);
}

TEST_F(GuiTest, ColoursTintWhatIsDrawn) {
  struct Tinter : Component {
    void OnGui() override {
      Gui::contentColor = Color(1, 0, 0, 1);
      Gui::color = Color(1, 1, 1, 0.5f);
      Gui::Box(Rect(0, 0, 100, 30), "tinted");
      Gui::contentColor = Gui::color = Color::White();
    }
  };
  Destroy(&probe->object());
  scene().CreateObject("Tinter")->AddComponent<Tinter>();
  RunFrames(1);
  const auto& cmds = FrameDrawList().commands;
  ASSERT_EQ(cmds.size(), 2u);
  Color box = GuiSkin::BuiltIn().box.normal.backgroundColor;
  EXPECT_EQ(cmds[0].color, Color(box.r, box.g, box.b, box.a * 0.5f));
  Color text = GuiSkin::BuiltIn().box.normal.textColor;
  EXPECT_EQ(cmds[1].color, Color(text.r, 0, 0, 0.5f));
}

TEST(TextMetrics, OneMetricForAll) {
  struct Case {
    const char* text;
    float fontSize;
    Vec2 size;
  };
  const Case cases[] = {
      {"", 10, {0, 12}},          // an empty text is one empty line
      {"abcd", 10, {20, 12}},
      {"ab\nabcd", 10, {20, 24}},  // the longest line, every line
      {"\xC3\xA9t\xC3\xA9", 20, {30, 24}},  // "été": code points, not bytes
  };
  for (const Case& c : cases) EXPECT_EQ(MeasureText(c.text, c.fontSize), c.size) << c.text;

  GuiStyle style;
  style.fontSize = 10;
  style.padding = {3, 5, 2, 4};
  EXPECT_EQ(style.CalcSize("abcd"), Vec2(28, 18));
  style.fontSize = 0;  // the default size
  EXPECT_EQ(style.CalcSize("ab"), Vec2(GuiStyle::kDefaultFontSize + 8, GuiStyle::kDefaultFontSize * 1.2f + 6));
}

TEST(GuiSkinFile, OverridesTheBuiltInSkinAndNamesWhatIsWrong) {
  std::string error;
  auto skin = ParseGuiSkin(R"({ "box": { "fontSize": 10, "textColor": [0, 1, 0], "alignment": "MiddleLeft",
                                          "padding": [1, 2, 3, 4], "active": { "backgroundColor": "#FF0000" } } })",
                           "Dark", &error);
  ASSERT_NE(skin, nullptr) << error;
  EXPECT_EQ(skin->box.fontSize, 10);
  EXPECT_EQ(skin->box.normal.textColor, Color(0, 1, 0, 1));
  EXPECT_EQ(skin->box.alignment, TextAlign::MiddleLeft);
  EXPECT_EQ(skin->box.padding.bottom, 4);
  EXPECT_EQ(skin->box.active.backgroundColor, Color(1, 0, 0, 1));
  EXPECT_EQ(skin->button.alignment, GuiSkin::BuiltIn().button.alignment);  // untouched style

  EXPECT_EQ(ParseGuiSkin(R"({ "box": { "fontSize": "big" } })", "Bad", &error), nullptr);
  EXPECT_NE(error.find("box.fontSize"), std::string::npos) << error;
  EXPECT_EQ(ParseGuiSkin(R"({ "toggle": {} })", "Bad", &error), nullptr);
  EXPECT_NE(error.find("toggle"), std::string::npos) << error;
  EXPECT_EQ(ParseGuiSkin("{ nope", "Bad", &error), nullptr);
}

}  // namespace
}  // namespace uitest
