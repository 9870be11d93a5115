// Pointer routing: which widget takes a press, release, click or drag, and scripted clicks.
#include <gtest/gtest.h>

#include <functional>

#include "tests/ui/UiFixture.h"

namespace uitest {
namespace {

// Overlapping buttons: "Above" is drawn after "Below" and covers its top-right part.
class RoutingTest : public UiTest {
 protected:
  // Both rects are centred on their position: Below spans 400..600 and Above 450..650 on both
  // axes. So (420, 420) meets Below alone, (620, 620) Above alone, and (560, 560) both.
  void SetUp() override {
    UiTest::SetUp();
    below = MakeButton("Below", nullptr, {500, 500}, {200, 200});
    above = MakeButton("Above", nullptr, {550, 550}, {200, 200});
    // Each click appends a name and a semicolon, so one string keeps which buttons fired, how
    // often and in what order.
    below->onClick.AddListener([this] { clicked += "Below;"; });
    above->onClick.AddListener([this] { clicked += "Above;"; });
  }

 public:
  // Public because the setup lambdas in the case table are not members of the fixture and reach
  // these through a RoutingTest reference.
  Button* below = nullptr;
  Button* above = nullptr;
  std::string clicked;
};

// One row of the table: setup changes the scene before the click at the given point, and clicked
// is the whole log expected afterwards, an empty string meaning that no button fired.
struct RoutingCase {
  const char* name;
  // GoogleTest finds this friend by argument-dependent lookup and prints the name; without it a
  // failing case would be shown as raw bytes.
  friend void PrintTo(const RoutingCase& c, std::ostream* os) { *os << c.name; }
  std::function<void(RoutingTest&)> setup;
  Vec2 at;
  const char* clicked;
};

// WithParamInterface adds only the parameter, since RoutingTest already derives from the test
// base; TestWithParam would bring in that base a second time.
class RoutingTable : public RoutingTest, public ::testing::WithParamInterface<RoutingCase> {};

TEST_P(RoutingTable, ClickReachesTheRightWidget) {
  const RoutingCase& c = GetParam();
  // Rows without a setup pass nullptr, which makes an empty std::function, and calling one throws.
  if (c.setup) c.setup(*this);
  // A frame passes between the change and the click, so the pointer meets the scene as the setup
  // left it.
  RunFrames(1);
  Click(c.at);
  // The log is compared as a whole, so a second click or an extra button fails the case as well.
  EXPECT_EQ(clicked, c.clicked) << c.name;
}

const Vec2 kOverlap{560, 560};

// Most rows click where Above would win and differ in how it is taken out of play. "Below;" means
// the pointer passed through to the next widget, while an empty log means the press was absorbed
// or, with the canvas disabled, found no taker at all.
INSTANTIATE_TEST_SUITE_P(
    Routing, RoutingTable,
    ::testing::Values(
        RoutingCase{"top-most wins", nullptr, kOverlap, "Above;"},
        RoutingCase{"below alone", nullptr, {420, 420}, "Below;"},
        RoutingCase{"nothing there", nullptr, {1500, 900}, ""},
        RoutingCase{"inactive ignored", [](RoutingTest& t) { t.above->object().SetActive(false); }, kOverlap, "Below;"},
        RoutingCase{"group lets the pointer through",
                    [](RoutingTest& t) { t.above->object().AddComponent<CanvasGroup>()->blocksRaycasts = false; },
                    kOverlap, "Below;"},
        RoutingCase{"graphic that is no raycast target",
                    [](RoutingTest& t) { t.above->GetComponent<Image>()->raycastTarget = false; }, kOverlap, "Below;"},
        // A widget that refuses input still covers what lies below it.
        RoutingCase{"not interactable still blocks", [](RoutingTest& t) { t.above->interactable = false; }, kOverlap, ""},
        RoutingCase{"group not interactable still blocks",
                    [](RoutingTest& t) { t.above->object().AddComponent<CanvasGroup>()->interactable = false; },
                    kOverlap, ""},
        RoutingCase{"disabled canvas takes nothing", [](RoutingTest& t) { t.canvas->SetEnabled(false); }, kOverlap, ""},
        RoutingCase{"lower sorting order draws below",
                    [](RoutingTest& t) {
                      // The button moves to a second canvas with order -1. It was created after
                      // Below, so only the canvas order can put it underneath.
                      Object* back = t.scene().CreateObject("Back");
                      back->AddComponent<Canvas>()->sortingOrder = -1;
                      t.above->object().SetParent(back, false);
                    },
                    kOverlap, "Below;"},
        RoutingCase{"mask clips the part outside it",
                    [](RoutingTest& t) {
                      Object* frame = t.MakeRect("Frame", nullptr, {450, 450}, {140, 140});  // x, y 380..520
                      frame->AddComponent<Mask>();
                      t.above->object().SetParent(frame, false);
                      auto* rt = t.above->GetComponent<RectTransform>();
                      // Anchored to the frame's centre at 450, the offset of 100 gives 550 again.
                      // The button spans 450..650, but the mask ends at 520, which leaves 450..520
                      // to hit; 560 is outside that and falls to Below.
                      rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
                      rt->anchoredPosition = {100, 100};  // still centred at 550, 550
                    },
                    kOverlap, "Below;"},
        RoutingCase{"mask keeps the part inside it",
                    [](RoutingTest& t) {
                      // Same geometry as the case before, clicked at 500. That point is in the
                      // visible 450..520 and also within Below, so Above has to win there in spite
                      // of its mask.
                      Object* frame = t.MakeRect("Frame", nullptr, {450, 450}, {140, 140});
                      frame->AddComponent<Mask>();
                      t.above->object().SetParent(frame, false);
                      auto* rt = t.above->GetComponent<RectTransform>();
                      rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
                      rt->anchoredPosition = {100, 100};
                    },
                    {500, 500}, "Above;"}),
    [](const ::testing::TestParamInfo<RoutingCase>& i) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so "top-most
      // wins" becomes "top_most_wins". Two names that differ only in punctuation would collide,
      // and names must be unique within the suite.
      std::string n = i.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(RoutingTest, HitTestAllListsTopMostFirst) {
  // A child at offset 0, 0 sits on its parent's centre, so the label spans 525..575 and the point
  // 550, 550 lies in all three graphics. A child is drawn over its parent and therefore comes
  // first in the list.
  Object* label = MakeRect("Label", &above->object(), {0, 0}, {50, 50});
  label->AddComponent<Text>()->text = "OK";
  RunFrames(1);
  std::vector<std::string> names;
  for (Graphic* g : events().HitTestAll({550, 550})) names.push_back(g->object().name());
  EXPECT_EQ(names, (std::vector<std::string>{"Label", "Above", "Below"}));
}

TEST_F(RoutingTest, ClickOnAChildReachesTheButtonAbove) {
  // The label is the front-most graphic under the pointer but has no click handler, so the click
  // has to climb to the button on its parent. The selection must land on that button's object too,
  // not on the label.
  Object* label = MakeRect("Label", &above->object(), {0, 0}, {50, 50});
  label->AddComponent<Text>()->text = "OK";
  Click({550, 550});
  EXPECT_EQ(clicked, "Above;");
  EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), &above->object());
}

TEST_F(RoutingTest, ReleaseElsewhereIsNoClickAndTouchesClickToo) {
  // Press and release must meet the same widget to count as a click; here the press is on Below
  // and the release on empty ground.
  Press({420, 420});
  Release({1500, 900});
  EXPECT_EQ(clicked, "");
  Click({420, 420}, /*finger*/ 0);
  EXPECT_EQ(clicked, "Below;");
  // Two fingers at once: each is its own pointer.
  backend().PointerDown({420, 420}, 1);
  // The second finger goes down before the first is lifted, so state shared between pointers would
  // lose one of the two presses.
  backend().PointerDown({620, 620}, 2);
  RunFrames(1);
  // Both fingers lift within one frame, and the log shows their clicks in the order of the
  // releases. The first "Below;" in the expected string is left from the single touch above.
  backend().PointerUp({420, 420}, 1);
  backend().PointerUp({620, 620}, 2);
  RunFrames(1);
  EXPECT_EQ(clicked, "Below;Below;Above;");
}

// Some platforms report a touch a second time as mouse input. Handled separately, the two would
// log "Below;Below;".
TEST_F(RoutingTest, ATouchEchoedAsTheMouseClicksOnce) {
  // Touch and mouse go down inside one queued step, so both reach the event system in the same
  // frame and at the same point.
  backend().QueueInput([](InputState& in) {
    in.SetTouch(0, TouchPhase::Began, {420, 420});
    in.MoveMouse({420, 420});
    in.SetMouseButton(0, true);
  });
  RunFrames(1);
  // The release is queued only after a frame has run, so the press is seen as held before it ends.
  backend().QueueInput([](InputState& in) {
    in.SetTouch(0, TouchPhase::Ended, {420, 420});
    in.SetMouseButton(0, false);
  });
  RunFrames(1);
  EXPECT_EQ(clicked, "Below;");
}

// The last press decides the selection: Below first, then nothing after a press on empty ground,
// then Above.
TEST_F(RoutingTest, SelectionFollowsPresses) {
  Click({420, 420});
  EXPECT_EQ(events().currentSelectedGameObject(), &below->object());
  Click({1500, 900});  // nothing there
  EXPECT_EQ(events().currentSelectedGameObject(), nullptr);
  Click(kOverlap);
  // Read through the static accessor this time, which has to agree with the scene's own event
  // system.
  EXPECT_EQ(EventSystem::current()->currentSelectedGameObject(), &above->object());
}

TEST_F(RoutingTest, PointerOverAWidget) {
  // Only a move, with no button held: hovering is enough to count as being over a widget.
  backend().PointerMove({420, 420});
  RunFrames(1);
  EXPECT_TRUE(events().IsPointerOverGameObject());
  Press({1500, 900});
  EXPECT_FALSE(events().IsPointerOverGameObject());
  Move({620, 620});  // still pressed: the pointer's place counts, not the press
  EXPECT_TRUE(events().IsPointerOverGameObject());
  Release({620, 620});
  // The mouse still rests on Above here, so false shows that each pointer id is answered for
  // itself and an unknown id gives false.
  EXPECT_FALSE(events().IsPointerOverGameObject(3));  // a finger never seen
}

using NoCanvasTest = testsupport::EngineTest;

// This fixture builds no canvas. current() must still return an object that can be queried, with
// no selection and no hits, while Of() reports null for the scene.
TEST_F(NoCanvasTest, CurrentEventSystemIsSafeWithoutACanvas) {
  EventSystem* es = EventSystem::current();
  // ASSERT stops the test here, because the next lines dereference the pointer.
  ASSERT_NE(es, nullptr);
  EXPECT_EQ(es->currentSelectedGameObject(), nullptr);
  EXPECT_TRUE(es->HitTestAll({10, 10}).empty());
  EXPECT_EQ(EventSystem::Of(scene()), nullptr);
}

TEST_F(RoutingTest, ButtonTintFollowsItsState) {
  // Returns the colour of the first draw command from that object path. Clear stands for "not
  // drawn", so a missing button fails the comparisons below and does not pass unnoticed.
  auto color = [&](const char* path) {
    for (auto& cmd : FrameDrawList().commands)
      if (cmd.source == path) return cmd.color;
    return Color::Clear();
  };
  // Three different colours let each check tell which state was drawn.
  below->colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
  below->colors.selectedColor = {0.9f, 0.9f, 0.9f, 1};
  below->colors.disabledColor = {1, 1, 1, 0.25f};
  Press({420, 420});
  EXPECT_EQ(color("Canvas/Below"), Color(0.5f, 0.5f, 0.5f, 1));
  // A released button stays selected, so it shows selectedColor and not its normal colour.
  Release({420, 420});
  EXPECT_EQ(color("Canvas/Below"), Color(0.9f, 0.9f, 0.9f, 1));
  // The button is still selected at this point, so the check also shows that the disabled tint
  // outranks the selected one. The frame that follows is needed because the draw list holds what
  // the last frame drew.
  below->interactable = false;
  RunFrames(1);
  EXPECT_EQ(color("Canvas/Below"), Color(1, 1, 1, 0.25f));
}

// ---- drags ---------------------------------------------------------------------------------

class DragRecorder : public Component, public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
 public:
  // The entries keep the order of the callbacks, with x cut to an integer where a position is
  // recorded.
  std::vector<std::string> log;
  std::vector<Vec2> deltas;
  // Logs where the press began, not where the drag was recognised: the test expects 960 although
  // the threshold is only passed at 980.
  void OnBeginDrag(PointerEventData& e) override { log.push_back("begin@" + std::to_string(int(e.pressPosition.x))); }
  void OnDrag(PointerEventData& e) override {
    log.push_back("drag");
    deltas.push_back(e.delta);
  }
  // Logs the pointer's place at the end, so the movement that arrives with the release is
  // included.
  void OnEndDrag(PointerEventData& e) override { log.push_back("end@" + std::to_string(int(e.position.x))); }
};

TEST_F(UiTest, DragDeltasAddUpToTheMovementAndCancelTheClick) {
  Image* map = MakeImage("Map", nullptr, {960, 540}, {800, 600});
  auto* rec = map->object().AddComponent<DragRecorder>();
  // The marker sits on the map's centre, right under the press. It has a click handler but no drag
  // handler, so the drag has to be found further up, on the map.
  Button* marker = MakeButton("Marker", &map->object(), {0, 0}, {100, 100});
  int clicks = 0;
  marker->onClick.AddListener([&] { ++clicks; });

  Press({960, 540});
  Move({965, 540});  // under the threshold: no drag yet
  EXPECT_TRUE(rec->log.empty());
  // The five pixels held back by the threshold are not lost: the delta is 980 - 960 = 20 and 550 -
  // 540 = 10. All three deltas sum to (50, -10), the whole way from press to release.
  Move({980, 550});
  Move({1000, 530});
  // The release point differs from the last move, so a third drag of 10 pixels is due before the
  // end callback.
  Release({1010, 530});

  EXPECT_EQ(rec->log, (std::vector<std::string>{"begin@960", "drag", "drag", "drag", "end@1010"}));
  ASSERT_EQ(rec->deltas.size(), 3u);
  EXPECT_EQ(rec->deltas[0], Vec2(20, 10));  // the first counts from the press
  EXPECT_EQ(rec->deltas[1], Vec2(20, -20));
  EXPECT_EQ(rec->deltas[2], Vec2(10, 0));
  EXPECT_EQ(clicks, 0);  // the map took the pointer over from the marker

  Click({960, 540});  // no movement: the marker is clicked after all
  EXPECT_EQ(clicks, 1);
}

// ---- slider --------------------------------------------------------------------------------

class SliderTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Image* bg = MakeImage("Volume", nullptr, {960, 540}, {400, 40});  // x 760..1160
    slider = bg->object().AddComponent<Slider>();
    // With the range 0..100 over 400 pixels, one unit is 4 pixels: a press at 860 gives (860 -
    // 760) / 4 = 25.
    slider->maxValue = 100;
    // The fill's parent spans the whole bar, so the fill's right anchor is the slider's value as a
    // fraction of the range.
    fill = Stretch("Fill", Stretch("Fill Area", &bg->object()));
    fill->object().AddComponent<Image>()->color = Color::Green();
    RectTransform* handle = Stretch("Handle", Stretch("Handle Slide Area", &bg->object()));
    handle->sizeDelta = {20, 0};
    handle->object().AddComponent<Image>();
    slider->fillRect = fill;
    slider->handleRect = handle;
    slider->onValueChanged.AddListener([this](float v) { values.push_back(v); });
  }
  // Anchors from 0 to 1 with a size of 0 make the rect exactly as large as its parent, whatever
  // size that has.
  RectTransform* Stretch(const char* name, Object* parent) {
    auto* rt = MakeRect(name, parent, {0, 0}, {0, 0})->GetComponent<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    return rt;
  }
  RectTransform* Stretch(const char* name, RectTransform* parent) { return Stretch(name, &parent->object()); }
  Slider* slider = nullptr;
  RectTransform* fill = nullptr;
  std::vector<float> values;
};

TEST_F(SliderTest, PressAndDragSetTheValueAndTheFill) {
  // The press alone sets the value, before any movement.
  Press({860, 540});  // a quarter along
  EXPECT_FLOAT_EQ(slider->value(), 25);
  // (1060 - 760) / 400 = 0.75. The shift in y has no effect on a horizontal slider.
  Move({1060, 545});  // three quarters; sliders drag without a threshold
  EXPECT_FLOAT_EQ(slider->value(), 75);
  EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.75f);
  // The fill is drawn from the start to the value.
  for (auto& cmd : FrameDrawList().commands)
    if (cmd.source == "Canvas/Volume/Fill Area/Fill") {
      // Corner 0 is the bottom left and corner 2 the top right, so these are the fill's two ends:
      // 760 and 760 + 0.75 * 400 = 1060.
      EXPECT_NEAR(cmd.corners[0].x, 760, 1e-3);
      EXPECT_NEAR(cmd.corners[2].x, 1060, 1e-3);
    }
  // The release moves the pointer as well and so sets the value once more: (1400 - 760) / 400 =
  // 1.6 is held at 1, giving 100.
  Release({1400, 545});  // beyond the end: clamped
  EXPECT_FLOAT_EQ(slider->value(), 100);
  EXPECT_EQ(values, (std::vector<float>{25, 75, 100}));
}

TEST_F(SliderTest, ValueIsClampedAndRounded) {
  slider->wholeNumbers = true;
  Press({861.4f, 540});  // 25.35
  EXPECT_FLOAT_EQ(slider->value(), 25);
  // Releasing at the same point changes nothing, so it adds no second 25 to the log.
  Release({861.4f, 540});
  // The value is clamped before listeners hear of it, so the log receives 0 and not -5.
  slider->SetValue(-5);
  EXPECT_FLOAT_EQ(slider->value(), 0);
  slider->SetValue(0);  // unchanged: no event
  slider->maxValue = 10;
  // Skips the event but not the clamping: 50 becomes 10, and the log still ends with 0.
  slider->SetValueWithoutNotify(50);
  EXPECT_FLOAT_EQ(slider->value(), 10);
  EXPECT_EQ(values, (std::vector<float>{25, 0}));
}

TEST_F(UiTest, ToggleClickFlipsAndShowsItsMark) {
  Image* box = MakeImage("Music", nullptr, {200, 200}, {60, 60});
  auto* toggle = box->object().AddComponent<Toggle>();
  Image* mark = MakeImage("Checkmark", &box->object(), {0, 0}, {40, 40});
  toggle->graphic = mark;
  std::vector<bool> seen;
  toggle->onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
  // A new toggle is on, so the first click turns it off. The click lands on the checkmark, which
  // covers 180..220, and reaches the toggle on its parent.
  Click({200, 200});
  EXPECT_FALSE(toggle->isOn());
  EXPECT_EQ(mark->crossFadeAlpha, 0);
  Click({210, 190});
  EXPECT_TRUE(toggle->isOn());
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(UiTest, ASwitchsKnobIsDrawnInBothStatesAtItsEnd) {
  Image* track = MakeImage("Music", nullptr, {200, 200}, {120, 60});
  auto* toggle = track->object().AddComponent<Toggle>();
  Image* fill = MakeImage("Fill", &track->object(), {0, 0}, {120, 60});
  Image* knob = MakeImage("Knob", &track->object(), {30, 0}, {50, 50});
  toggle->graphic = fill;
  toggle->knob = knob->object().GetComponent<RectTransform>();
  // Returns how far the knob's middle is from the track's centre at x = 200: positive to the
  // right, negative to the left. Track and fill are centred there and drop out by the 20 pixel
  // limit. Without a visible knob the result is 0, which fails both the greater and the less
  // comparison.
  auto knobDrawn = [&] {
    RunFrames(1);
    for (const auto& c : FrameDrawList().commands)
      if (c.kind == DrawCommand::Kind::Quad && c.color.a > 0 && std::abs((c.corners[0].x + c.corners[2].x) / 2 - 200) > 20)
        return (c.corners[0].x + c.corners[2].x) / 2 - 200;  // the knob: the one quad off the middle
    return 0.0f;
  };
  EXPECT_GT(knobDrawn(), 0) << "on: right";
  Click({200, 200});
  ASSERT_FALSE(toggle->isOn());
  // The toggle's graphic fades out when it is off, while the knob must stay visible and only
  // change sides.
  EXPECT_EQ(fill->crossFadeAlpha, 0) << "the fill says on, the knob stays";
  EXPECT_LT(knobDrawn(), 0) << "off: left, and drawn";
  Click({200, 200});
  EXPECT_GT(knobDrawn(), 0);
}

TEST_F(UiTest, InputFieldTakesTypingWhileSelected) {
  Image* bg = MakeImage("nameInput", nullptr, {600, 300}, {300, 50});
  auto* field = bg->object().AddComponent<InputField>();
  Text* label = MakeRect("Text", &bg->object(), {0, 0}, {280, 40})->AddComponent<Text>();
  field->textComponent = label;
  field->characterLimit = 4;
  std::vector<std::string> ended;
  field->onEndEdit.AddListener([&](const std::string& t) { ended.push_back(t); });

  // Were this key taken, the text would start with an "a" and the checks at the end would fail.
  backend().PressKey(Key::A);  // not selected yet: ignored
  RunFrames(2);
  Click({600, 300});
  // Shift is held across the frames that handle H and released afterwards, which gives "H"
  // followed by a small "i".
  backend().HoldKey(Key::LeftShift, true);
  backend().PressKey(Key::H);
  RunFrames(2);
  backend().HoldKey(Key::LeftShift, false);
  // H, i, 7 and 8 fill the limit of four, and 9 is dropped. The backspace then removes the 8 and
  // leaves "Hi7"; had the 9 been kept, "Hi78" would remain.
  for (Key k : {Key::I, Key::Num7, Key::Num8, Key::Num9}) {  // the limit keeps the first four
    backend().PressKey(k);
    RunFrames(2);
  }
  backend().PressKey(Key::Backspace);
  RunFrames(2);
  EXPECT_EQ(field->text(), "Hi7");
  EXPECT_EQ(label->text, "Hi7");
  // Return ends the edit: the listener gets the final text exactly once and the field gives up its
  // focus.
  backend().PressKey(Key::Return);
  RunFrames(2);
  EXPECT_EQ(ended, (std::vector<std::string>{"Hi7"}));
  EXPECT_FALSE(field->isFocused());
}

// ---- scripted clicks -----------------------------------------------------------------------

struct PressCase {
  const char* name;
  friend void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }
  std::function<void(UiTest&, Object* panel, Button* play)> setup;
  const char* target;  // path below the canvas
  const char* refusal; // a part of the reason, or null when the press goes through
};

class PressTable : public UiTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(PressTable, PressUiObject) {
  const PressCase& c = GetParam();
  Object* panel = MakeRect("Panel", nullptr, {960, 540}, {800, 600});
  Button* play = MakeButton("Play", panel, {0, 0}, {200, 80});
  // Placed 200 above the panel's centre, the logo spans 160..240 while Play spans -40..40, so
  // neither covers the other.
  MakeImage("Logo", panel, {0, 200}, {200, 80});
  int clicks = 0;
  play->onClick.AddListener([&] { ++clicks; });
  // Has to run before the lookup, because the label case creates its own target here.
  if (c.setup) c.setup(*this, panel, play);
  Object* target = canvasObject->FindChild(c.target);
  ASSERT_NE(target, nullptr);
  std::string why;
  // The click is complete when the call returns: clicks and selection are checked with no frame
  // run in between.
  bool pressed = PressUiObject(*target, &why);
  if (!c.refusal) {
    EXPECT_TRUE(pressed) << why;
    EXPECT_EQ(clicks, 1);
    // Also holds when the target is the label, since the press is passed up to the button that
    // handles it.
    EXPECT_EQ(events().currentSelectedGameObject(), &play->object());
  } else {
    EXPECT_FALSE(pressed);
    // Only a part of the message is compared, so its other words may change without breaking the
    // case.
    EXPECT_NE(why.find(c.refusal), std::string::npos) << c.name << ": " << why;
    EXPECT_EQ(clicks, 0);
  }
}

// The refusals caused from further up differ from the button's own: a CanvasGroup on the panel is
// named by its path, so the message points to the object to change and not just to the target.
INSTANTIATE_TEST_SUITE_P(
    Scripted, PressTable,
    ::testing::Values(
        PressCase{"clicks", nullptr, "Panel/Play", nullptr},
        PressCase{"the label of a button reaches it",
                  [](UiTest& t, Object*, Button* play) { t.MakeRect("Label", &play->object(), {0, 0}, {10, 10}); },
                  "Panel/Play/Label", nullptr},
        PressCase{"inactive", [](UiTest&, Object*, Button* play) { play->object().SetActive(false); }, "Panel/Play",
                  "'Canvas/Panel/Play' is inactive"},
        PressCase{"parent inactive", [](UiTest&, Object* panel, Button*) { panel->SetActive(false); }, "Panel/Play",
                  "is inactive"},
        PressCase{"not interactable", [](UiTest&, Object*, Button* play) { play->interactable = false; }, "Panel/Play",
                  "is not interactable"},
        PressCase{"group above not interactable",
                  [](UiTest&, Object* panel, Button*) { panel->AddComponent<CanvasGroup>()->interactable = false; },
                  "Panel/Play", "the CanvasGroup on 'Canvas/Panel' is not interactable"},
        PressCase{"group above lets the pointer through",
                  [](UiTest&, Object* panel, Button*) { panel->AddComponent<CanvasGroup>()->blocksRaycasts = false; },
                  "Panel/Play", "lets the pointer through"},
        PressCase{"disabled button", [](UiTest&, Object*, Button* play) { play->SetEnabled(false); }, "Panel/Play",
                  "its Button is disabled"},
        PressCase{"nothing clickable", nullptr, "Panel/Logo", "has nothing clickable"}),
    [](const ::testing::TestParamInfo<PressCase>& i) {
      std::string n = i.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(UiTest, PressUiObjectFlipsAToggle) {
  Image* box = MakeImage("Sound", nullptr, {200, 200}, {60, 60});
  auto* toggle = box->object().AddComponent<Toggle>();
  // The reason argument may be left out, and a toggle counts as clickable just as a button does.
  // It starts on, so one press leaves it off.
  ASSERT_TRUE(PressUiObject(box->object()));
  EXPECT_FALSE(toggle->isOn());
}

}  // namespace
}  // namespace uitest
