// UI event listeners: assembled calls apart from run-time listeners, their order, changes
// while an event runs, value events, and the designer fields of a scene file.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/SceneManager.h"
#include "tests/ui/UiFixture.h"

namespace uitest {
namespace {

// Runs click, slider and input-field events against a component that writes each call it gets into
// a list of strings, so that order and arguments are checked in one comparison. Bound calls reach
// that list through an operation looked up by name, either by Bind or by the scene loader;
// run-time lambdas push their own entries beside them. The component type must be registered
// before either lookup. The last two tests write a scene file, load it, and look at the widgets or
// the error that come out.
class CallRecorder : public Component {
 public:
  std::vector<std::string> calls;
  void Ping() { calls.push_back("Ping"); }
  void Tag(std::string t) { calls.push_back("Tag(" + t + ")"); }
  // Keeps one decimal as a whole number, so 0.5 is written as 5 and 2.5 as 25, with no float
  // formatting in the expected strings.
  void Amount(float v) { calls.push_back("Amount(" + std::to_string(int(v * 10)) + ")"); }
  // These names are the ones Bind and the "operation" entries of the scene file ask for, so a
  // rename here has to be made there too.
  static void Describe(Fields<CallRecorder>& f) {
    f.Operation("Ping", &CallRecorder::Ping).Operation("Tag", &CallRecorder::Tag).Operation("Amount", &CallRecorder::Amount);
  }
};

class ListenerTest : public UiTest {
 protected:
  void Register() override {
    UiTest::Register();
    RegisterComponent<CallRecorder>("UiTestRecorder");
  }
  void SetUp() override {
    UiTest::SetUp();
    recorder = scene().CreateObject("Recorder")->AddComponent<CallRecorder>();
  }
  // An empty arg means no fixed argument: a value event then hands over its own value, as the
  // Amount test shows. With an arg set, that one is passed instead.
  BoundCall Bind(const char* op, Value arg = Value()) {
    BoundCall b;
    b.target = recorder;
    b.operation = ComponentRegistry::Find("UiTestRecorder")->FindOperation(op);
    b.arg = std::move(arg);
    b.description = op;
    return b;
  }
  CallRecorder* recorder = nullptr;
};

TEST_F(ListenerTest, AssembledCallsRunFirstAndOutliveRemoveAllListeners) {
  ButtonClickedEvent onClick;
  // Bound calls run in the order of this list, and before the run-time listeners added below.
  onClick.persistentCalls = {Bind("Tag", "a"), Bind("Ping")};
  onClick.AddListener([&] { recorder->calls.push_back("run-time 1"); });
  onClick.AddListener([&] { recorder->calls.push_back("run-time 2"); });
  onClick.Invoke();
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"Tag(a)", "Ping", "run-time 1", "run-time 2"}));

  recorder->calls.clear();
  onClick.RemoveAllListeners();
  onClick.Invoke();
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"Tag(a)", "Ping"}));
  // This count covers run-time listeners only, so it is 0 while the two bound calls are still
  // there.
  EXPECT_EQ(onClick.listenerCount(), 0u);
  EXPECT_EQ(onClick.GetPersistentEventCount(), 2u);

  // A call whose target died is skipped.
  Destroy(&recorder->object());
  // Both remaining calls aim at the destroyed recorder. Its raw pointer must not be read any more,
  // so the check is simply that Invoke returns.
  onClick.Invoke();
}

TEST_F(ListenerTest, ChangesWhileRunning) {
  std::vector<std::string> log;
  ButtonClickedEvent e;
  bool added = false;
  e.AddListener([&] {
    log.push_back("1");
    // Without this guard each Invoke would add one more listener, and the log would grow by an
    // extra "added" every time.
    if (!added) {
      added = true;
      e.AddListener([&] { log.push_back("added"); });  // from the next Invoke on
    }
  });
  // AddListener returns an id, the handle RemoveListener needs to take out just this one.
  int two = e.AddListener([&] { log.push_back("2"); });
  e.Invoke();
  e.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"1", "2", "1", "2", "added"}));

  log.clear();
  e.RemoveListener(two);
  e.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"1", "added"}));

  // The popup pattern: a listener that rebinds the very event it runs in.
  log.clear();
  ButtonClickedEvent close;
  close.AddListener([&] {
    log.push_back("close");
    // This removes the lambda that is running, which still uses its captures on the next line, so
    // the event has to keep it alive until it returns. It also drops "stale" before its turn: the
    // first Invoke logs only "close", the second only "rebound".
    close.RemoveAllListeners();
    close.AddListener([&] { log.push_back("rebound"); });
  });
  close.AddListener([&] { log.push_back("stale"); });
  close.Invoke();
  close.Invoke();
  EXPECT_EQ(log, (std::vector<std::string>{"close", "rebound"}));
}

TEST_F(ListenerTest, AFailingListenerIsLoggedAndTheRestStillRun) {
  ButtonClickedEvent e;
  bool ran = false;
  // The failing listener comes first, so the second can only run if Invoke catches the exception
  // and goes on.
  e.AddListener([] { throw std::runtime_error("broken listener"); });
  e.AddListener([&] { ran = true; });
  e.Invoke();
  EXPECT_TRUE(ran);
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "broken listener"));
}

TEST_F(ListenerTest, ValueEventsPassTheirValueUnlessBoundWithOne) {
  SliderEvent changed;
  // Invoke(0.5) gives the first call the event's value, hence Amount(5), while the second keeps
  // its bound 2.5, hence Amount(25).
  changed.persistentCalls = {Bind("Amount"), Bind("Amount", 2.5)};
  float seen = 0;
  changed.AddListener([&](float v) { seen = v; });
  changed.Invoke(0.5f);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"Amount(5)", "Amount(25)"}));
  EXPECT_FLOAT_EQ(seen, 0.5f);

  InputFieldEvent ended;
  ended.persistentCalls = {Bind("Tag")};
  ended.Invoke("Player123");
  EXPECT_EQ(recorder->calls.back(), "Tag(Player123)");
}

TEST_F(ListenerTest, SceneFileSetsWidgetFieldsAndBindsCalls) {
  const std::string file = testsupport::TempDir() + "/ui_scene.json";
  // The unnamed stream is closed at the end of this statement, so the whole text is on disk before
  // the scene is loaded.
  std::ofstream(file) << R"({
    "name": "UiFields", "buildIndex": 990,
    "objects": [
      { "name": "Recorder", "components": [ { "type": "UiTestRecorder" } ] },
      { "name": "Canvas", "components": [ { "type": "Canvas", "fields": { "sortingOrder": 3 } } ],
        "children": [
          { "name": "Play", "components": [
              { "type": "RectTransform", "fields": { "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                                     "anchoredPosition": [10, 20], "sizeDelta": [200, 80] } },
              { "type": "Image", "fields": { "color": "#FF0000" } },
              { "type": "Button", "fields": {
                  "colors": { "pressedColor": [0.5, 0.5, 0.5] },
                  "onClick": [ { "target": "Recorder", "component": "UiTestRecorder", "operation": "Tag", "arg": "play" } ] } } ],
            "children": [
              { "name": "Label", "components": [
                  { "type": "RectTransform" },
                  { "type": "Text", "fields": { "text": "PLAY", "fontSize": 30, "alignment": "MiddleCenter" } } ] } ] },
          { "name": "Bar", "components": [
              { "type": "RectTransform" },
              { "type": "Slider", "fields": { "minValue": 0, "maxValue": 100, "value": 140, "wholeNumbers": true,
                  "onValueChanged": { "target": "Recorder", "component": "UiTestRecorder", "operation": "Amount" } } } ] }
        ] } ] })";
  SceneManager::RegisterFile("UiFields", testsupport::UnusedBuildIndex(), file);
  SceneManager::LoadScene("UiFields");
  // An assertion, because the lookups below dereference what they find and would crash if the
  // scene had not loaded.
  ASSERT_EQ(SceneManager::activeName(), "UiFields");
  Scene& s = SceneManager::active();
  // The recorder built from the file, which the file's calls are bound to; it is not the fixture's
  // own.
  auto* rec = s.Find("Recorder")->GetComponent<CallRecorder>();

  auto* play = s.FindByPath("Canvas/Play")->GetComponent<Button>();
  // The file gives three numbers, and alpha is filled in as 1.
  EXPECT_EQ(play->colors.pressedColor, Color(0.5f, 0.5f, 0.5f, 1));
  EXPECT_EQ(play->GetComponent<RectTransform>()->position(), Vec2(10, 20));
  auto* label = s.FindByPath("Canvas/Play/Label")->GetComponent<Text>();
  EXPECT_EQ(label->alignment, TextAlign::MiddleCenter);
  EXPECT_EQ(label->fontSize, 30);
  EXPECT_EQ(s.Find("Canvas")->GetComponent<Canvas>()->sortingOrder, 3);

  // Clicked through the pointer, then with the run-time listeners removed: the bound call stays.
  play->onClick.AddListener([&] { rec->calls.push_back("run-time"); });
  // The button starts at (10, 20) and is 200 by 80, so (50, 50) lies inside it. Press and release
  // each get a frame of their own.
  backend().PointerDown({50, 50});
  RunFrames(1);
  backend().PointerUp({50, 50});
  RunFrames(1);
  play->onClick.RemoveAllListeners();
  ASSERT_TRUE(PressUiObject(play->object()));
  // The whole list is compared, so this also shows that clamping the slider from 140 to 100 during
  // loading sent no Amount.
  EXPECT_EQ(rec->calls, (std::vector<std::string>{"Tag(play)", "run-time", "Tag(play)"}));

  auto* bar = s.FindByPath("Canvas/Bar")->GetComponent<Slider>();
  EXPECT_FLOAT_EQ(bar->value(), 100);  // the designer's 140 clamped at assembly
  // With wholeNumbers set, 42.4 becomes 42 and is recorded as 420; unrounded it would read 424.
  bar->SetValue(42.4f);
  EXPECT_EQ(rec->calls.back(), "Amount(420)");
}

TEST_F(ListenerTest, SceneFileRejectsAWrongAlignment) {
  const std::string file = testsupport::TempDir() + "/ui_bad.json";
  std::ofstream(file) << R"({ "name": "UiBad", "buildIndex": 991, "objects": [ { "name": "Canvas",
      "components": [ { "type": "Canvas" } ], "children": [ { "name": "T", "components": [
      { "type": "Text", "fields": { "alignment": "Middle" } } ] } ] } ] })";
  SceneManager::RegisterFile("UiBad", testsupport::UnusedBuildIndex(), file);
  SceneManager::LoadScene("UiBad");
  // The message quotes the rejected value, which lets a designer find it in the file.
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "unknown alignment 'Middle'"));
}

}  // namespace
}  // namespace uitest
