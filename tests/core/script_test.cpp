// Scripted play: reading and checking scripts, the step table, and each step against a real
// engine with real widgets (and the game's own hooks for the profile).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>

#include "engine/backend/headless/ScriptRunner.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SqlitePreferences.h"
#include "game/ScriptHooks.h"
#include "game/shell/ProfileStore.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/UiFixture.h"

using namespace engine;

namespace {

// The profile as a plain map, so the runner's side is tested apart from the game's.
class MapHooks : public ScriptHooks {
 public:
  // Filled by SetProfile and also read directly by tests, which shows what the runner handed over
  // without going through an expect step.
  std::map<std::string, std::string> profile;
  // An empty result means the step succeeded, and a text is the failure message. Whole numbers are
  // turned back into text, and the remaining kinds keep the text they came with. Colours are
  // refused so that a test can see a hook's message reach the script's result.
  StepResult SetProfile(const std::string& key, const PreferenceValue& v) override {
    if (v.kind == PreferenceValue::Kind::Color) return std::string("no colours here");
    profile[key] = v.kind == PreferenceValue::Kind::Int ? std::to_string(v.integer) : v.text;
    return std::nullopt;
  }
  // No value means the key is absent, which the runner reports as "absent" and which is different
  // from an empty text.
  std::optional<std::string> ProfileText(const std::string& key) override {
    auto it = profile.find(key);
    if (it == profile.end()) return std::nullopt;
    return it->second;
  }
};

// Runs scripts against the UI test engine with MapHooks in place of a real profile. Objects,
// scenes and profile values outlive a single script, so a test can build on what its earlier
// scripts left behind.
class Scripts : public uitest::UiTest {
 protected:
  void Register() override {
    UiTest::Register();
    SceneManager::Register("ScriptOther", -1, [](Scene& s) { s.CreateObject("OtherThing"); });
    // Throws while the scene is being built, so that the load step has a failure whose text, "no
    // road", can be followed into the script's message.
    SceneManager::Register("ScriptBroken", -1, [](Scene&) { throw std::runtime_error("no road"); });
  }
  MapHooks hooks;
  // Builds a new runner per call, so steps added to one runner are gone in the next. Tests that
  // add steps keep their own ScriptRunner.
  ScriptResult Run(const std::string& text) { return ScriptRunner(runner(), &hooks).RunText(text); }
  // Reports a failure without ending the test, so the checks after it still run and show how far
  // the script got.
  void ExpectPass(const std::string& text) {
    ScriptResult r = Run(text);
    EXPECT_TRUE(r.ok) << "line " << r.line << ": " << r.message << "\nin:\n" << text;
  }
  Text* MakeLabel(const std::string& name, const std::string& text) {
    auto* t = scene().CreateObject(name)->AddComponent<Text>();
    t->text = text;
    return t;
  }
};

// A script expected to fail, the line it fails on counted from 1, and a fragment of the message.
struct Failure {
  const char* script;
  int line;
  const char* says;
};

// Takes the run function as an argument so that both fixtures can pass their own. Cases run in
// order on one engine, and whatever a script did before its failing line stays in effect for the
// next case.
void ExpectFailures(const std::function<ScriptResult(const std::string&)>& run, const std::vector<Failure>& cases) {
  for (const auto& c : cases) {
    ScriptResult r = run(c.script);
    EXPECT_FALSE(r.ok) << c.script;
    EXPECT_EQ(r.line, c.line) << c.script;
    EXPECT_NE(r.message.find(c.says), std::string::npos) << c.script << "\nsaid: " << r.message;
  }
}

// ---- reading a script ----------------------------------------------------------------------

TEST_F(Scripts, StepsRunInOrderAndExpectationsPass) {
  // Inactive on purpose: "expect active" has to find the object in order to say it is off.
  scene().CreateObject("Hidden")->SetActive(false);
  MakeLabel("Label", "Loading : 0%");
  Button* b = MakeButton("UpgradeStages speed", nullptr, {100, 100}, {50, 50});
  int clicks = 0;
  b->onClick.AddListener([&] { ++clicks; });
  Log::Info("Joined Room");
  // The set and expect steps run no frames, so the difference taken at the end counts just the
  // steps that act or wait.
  uint64_t before = Time::frameCount();
  ExpectPass(R"(# a comment
set money int 10000
press "UpgradeStages speed"
wait 0.5
frames 3
key space
expect profile money 10000
expect text Label Loading : 0%
expect active Hidden false
expect scene Test
expect log Joined Room
quit
frames 100
)");
  EXPECT_EQ(clicks, 1);
  // Waiting 0.5 seconds is 30 frames, so a scripted second is 60 frames. The total is 36, and the
  // "frames 100" after quit would have made it 136.
  EXPECT_EQ(Time::frameCount() - before, 1u + 30u + 3u + 2u) << "press, wait, frames, key; nothing after quit";
}

TEST_F(Scripts, TheFirstFailureStopsTheRunWithItsLine) {
  MakeButton("Locked", nullptr, {100, 100}, {50, 50})->interactable = false;
  ExpectFailures([this](const std::string& s) { return Run(s); },
                 {
                     {"set money int 5\nexpect profile money 6\nexpect profile money 5", 2, "expected '6', got '5'"},
                     {"wait 0.1\npress Nobody", 2, "no active object 'Nobody'"},
                     {"press Locked", 1, "not interactable"},
                     {"expect scene Garage", 1, "active scene is 'Test'"},
                     {"expect profile nothing 1", 1, "absent"},
                     {"set c color 1,2,3,4", 1, "no colours here"},
                 });
}

// Every line is read and checked before the first step runs: a bad number far down fails the
// script at once, with no frame run.
TEST_F(Scripts, BadLinesAreRefusedBeforeAnythingRuns) {
  // The limits agree with each other: 86400 seconds at 60 frames each is the 5184000 allowed for
  // frames. 4294967296 is 2 to the 32nd, one past the largest unsigned 32-bit value. In "expect
  // text Label a" the letter a is column 19, which puts the NUL in column 20.
  const std::vector<Failure> cases = {
      {"\n\nfly away", 3, "unknown step 'fly'"},
      {"expect nothing", 1, "unknown step 'expect nothing'; known: expect active,"},
      {"press \"unclosed", 1, "unclosed quote"},
      {"wait inf", 1, "S is seconds from 0 to 86400, got 'inf'"},
      {"wait nan", 1, "got 'nan'"},
      {"wait 1e999", 1, "got '1e999'"},
      {"wait -1", 1, "got '-1'"},
      {"wait soon", 1, "wait takes S"},
      {"frames 1e12", 1, "N is a whole number from 0 to 5184000, got '1e12'"},
      {"frames 2.7", 1, "got '2.7'"},
      {"hold a 1e12", 1, "got '1e12'"},
      {"hold a -5", 1, "got '-5'"},
      {"hold nokey 1", 1, "unknown key 'nokey'"},
      {"drag 0 0 100 1e12 1", 1, "Y2 is screen pixels"},
      {"drag 0 0 100 100 1e12", 1, "S is seconds"},
      {"drag 0 0 100", 1, "drag takes X1 Y1 X2 Y2 S, or NAME U1 V1 U2 V2 S"},
      {"drag Panel 0 0 1.5 1 1", 1, "U2 is a fraction of the rect from 0 to 1"},
      {"touch 10", 1, "touch takes X Y"},
      {"tap Panel 0.5", 1, "tap takes NAME [U V]"},
      {"tap Panel 0.5 -0.1", 1, "V is a fraction"},
      {"expect active Hidden maybe", 1, "expect active takes NAME true|false"},
      {"expect count Coin 2.5", 1, "N is a whole number"},
      {"shift-clock 1e9", 1, "HOURS is hours"},
      {"clock-start 2026-02-30 10:00:00", 1, "a moment is YYYY-MM-DD HH:MM:SS"},
      {"clock-start 2026-01-01 24:00:00", 1, "a moment is"},
      {"load-delay inf", 1, "S is seconds"},
      // set takes exactly what `drive profile set` takes
      {"set \"bad\tkey\" int 1", 1, "not a profile key"},
      {"set km float inf", 1, "\"inf\" is not a finite number"},
      {"set km float nan", 1, "not a finite number"},
      {"set km float 1e99", 1, "not a finite number"},
      {"set money int 4294967296", 1, "not a 32-bit integer"},
      {"set c color 1,2,3,4,", 1, "is not a colour"},
      {"set c color 1,2,3", 1, "is not a colour"},
      {"set money integer 5", 1, "set takes KEY int|float|text|color VALUE..."},
      {"set money int", 1, "set takes"},
      // control characters would cut or garble the error line that names them
      {"wait 1\nexpect text Label a<NUL>b", 2, "NUL byte in column 20"},
      {"wait 1\r\nwait 1\x1b[2J", 2, "control character 0x1B in column 7"},
      {"quit now", 1, "quit takes nothing after it"},
  };
  uint64_t before = Time::frameCount();
  for (const auto& c : cases) {
    std::string text = c.script;
    // The cases are C strings, which a real NUL would cut short when copied into a std::string.
    // The five-character marker is therefore swapped for a single NUL byte here.
    if (size_t at = text.find("<NUL>"); at != std::string::npos) text.replace(at, 5, std::string(1, '\0'));
    // The leading step moves the bad line down by one, hence c.line + 1 below. It also makes late
    // checking visible, since a runner that checked each line as it reached it would already have
    // run five frames.
    ScriptResult checked = ScriptRunner::Check("frames 5\n" + text);
    EXPECT_FALSE(checked.ok) << c.script;
    EXPECT_EQ(checked.line, c.line + 1) << c.script;
    EXPECT_NE(checked.message.find(c.says), std::string::npos) << c.script << "\nsaid: " << checked.message;
    // Running must refuse the script with the same words as the check alone.
    ScriptResult ran = Run("frames 5\n" + text);
    EXPECT_EQ(ran.message, checked.message);
  }
  EXPECT_EQ(Time::frameCount(), before) << "no script above ran a frame";
}

TEST_F(Scripts, ScriptFilesWithWindowsLineEndsAndByteOrderMarksRead) {
  MakeLabel("Label", "ready");
  ScriptRunner script(runner(), &hooks);
  // A byte order mark left in place would become part of the first word, and a carriage return
  // part of the last value on a line.
  ScriptResult r = script.RunFile(testsupport::Fixture("scripts/crlf.script"));
  EXPECT_TRUE(r.ok) << r.line << ": " << r.message;
  EXPECT_EQ(hooks.profile["PlayerName"], "Ada") << "no carriage return at the end of the value";
}

TEST_F(Scripts, ANulByteIsNamedWithItsLine) {
  // Reads from a file, where the NUL is a real byte in the data, and compares the whole message,
  // not a fragment.
  ScriptResult r = ScriptRunner(runner(), &hooks).RunFile(testsupport::Fixture("scripts/nul_on_line_3.script"));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.line, 3);
  EXPECT_EQ(r.message, "NUL byte in column 20");
}

// ---- the step table ------------------------------------------------------------------------

TEST_F(Scripts, GameCodeAddsStepsInOneLine) {
  std::vector<std::string> seen;
  ScriptRunner script(runner(), &hooks);
  // The string passed to Add is both the syntax and the help text. Lower-case words at the front
  // name the step, capitals stand for arguments, and a bar separates choices. The handler's
  // word(0) is the first argument after the name, so "autopilot Car_01" gives "Car_01".
  script.steps()
      .Add("autopilot NAME|off", [&](ScriptContext&, const ScriptArgs& a) -> StepResult {
        seen.push_back("autopilot " + a.word(0));
        return std::nullopt;
      })
      .Add("ads KIND fill|fail|latency VALUE", [&](ScriptContext& run, const ScriptArgs& a) -> StepResult {
        // A handler can advance the engine itself through the context before it returns.
        run.RunFrames(2);
        seen.push_back(a.word(0) + " " + a.word(1) + " " + a.word(2));
        return std::nullopt;
      })
      .Add("ad close", [&](ScriptContext&, const ScriptArgs&) -> StepResult { return std::string("no ad is showing"); });
  EXPECT_TRUE(script.RunText("autopilot Car_01\nads interstitial latency 2\nautopilot off").ok);
  EXPECT_EQ(seen, (std::vector<std::string>{"autopilot Car_01", "interstitial latency 2", "autopilot off"}));

  // "sometimes" is none of the three listed choices, so the pattern refuses the line and the
  // message is the syntax as it was registered.
  ScriptResult r = script.RunText("ads banner sometimes 1");
  EXPECT_EQ(r.message, "ads takes KIND fill|fail|latency VALUE");
  r = script.RunText("ad close");
  EXPECT_EQ(r.message, "no ad is showing");

  // The patterns here are refused at registration: a name already taken, a name that is not lower
  // case, a bracket left open, and a word after TEXT..., which already takes the rest of the line.
  EXPECT_THROW(script.steps().Add("ad close", nullptr), std::invalid_argument) << "registered twice";
  EXPECT_THROW(script.steps().Add("BAD step", nullptr), std::invalid_argument) << "no lower-case name";
  EXPECT_THROW(script.steps().Add("odd [A B", nullptr), std::invalid_argument);
  EXPECT_THROW(script.steps().Add("odd TEXT... MORE", nullptr), std::invalid_argument);
}

// ---- input ---------------------------------------------------------------------------------

TEST_F(Scripts, TapClickAndDragReachWidgetsByNameOrPixel) {
  Button* ok = MakeButton("Ok", nullptr, {300, 200}, {200, 100});  // x 200..400, y 150..250
  std::vector<std::string> clicks;
  ok->onClick.AddListener([&] { clicks.push_back("ok"); });
  Image* bar = MakeImage("Volume", nullptr, {960, 540}, {400, 40});  // x 760..1160
  auto* slider = bar->object().AddComponent<Slider>();
  slider->maxValue = 100;

  // Four of these five land on the button. The fractions 0.05 and 0.95 lie 10 pixels in from the
  // left edge and 5 from a horizontal one, and the pixel pairs 390 160 and 210 240 are inside as
  // well.
  ExpectPass("tap Ok\ntap Ok 0.05 0.95\nclick 390 160\ntouch 210 240\nclick 100 100");
  EXPECT_EQ(clicks.size(), 4u) << "the last click is beside the button";

  // Dragging from 0 to 0.25 of the width ends a quarter of the way along a slider that goes up to
  // 100, hence 25.
  ExpectPass("drag Volume 0 0.5 0.25 0.5 0.2");
  EXPECT_NEAR(slider->value(), 25, 1e-3);
  // The same slider by pixels: 1060 is 300 of its 400 pixels from the left edge, or 0.75, hence
  // 75.
  ExpectPass("drag 760 540 1060 540 0.1\nexpect field Volume Slider value 75");
  EXPECT_NEAR(slider->value(), 75, 1e-3);

  ExpectFailures([this](const std::string& s) { return Run(s); },
                 {{"tap Nobody", 1, "no active object 'Nobody'"}});
  // A separate refusal from the one above: this object exists and is active but has no place on
  // the screen to tap.
  scene().CreateObject("Plain");
  ExpectFailures([this](const std::string& s) { return Run(s); }, {{"tap Plain", 1, "'Plain' is not a UI object"}});
}

// ---- reading what a player and a designer see ----------------------------------------------

TEST_F(Scripts, FieldsReadAsASceneFileWritesThem) {
  Image* swatch = MakeImage("Swatch", nullptr, {100, 100}, {80, 40});
  swatch->color = {1, 0.5f, 0, 1};
  auto* slider = MakeImage("Volume", nullptr, {960, 540}, {400, 40})->object().AddComponent<Slider>();
  slider->minValue = 10;
  slider->maxValue = 20;
  // Between 10 and 20, the value 12.5 gives a normalizedValue of (12.5 - 10) / (20 - 10) = 0.25.
  slider->SetValue(12.5f);
  auto* toggle = MakeImage("Music", nullptr, {50, 50}, {20, 20})->object().AddComponent<Toggle>();
  toggle->SetIsOn(false);
  Button* play = MakeButton("Play", nullptr, {500, 500}, {100, 40});
  play->interactable = false;
  // The double spaces matter, since splitting the line into words and joining them again would
  // lose them.
  MakeLabel("Title", "Garage  of  dreams");
  Object* car = scene().CreateObject("Car");
  car->transform().SetLocalPosition({1, 2.5f, -3});

  // Expected values are written as JSON. Numbers are compared with a small tolerance, so 20.00001
  // matches 20, while 13 against 12.5 fails in the cases below.
  ExpectPass(R"(expect field Swatch Image color [1, 0.5, 0, 1]
expect field Swatch RectTransform sizeDelta [80, 40]
expect field Volume Slider value 12.5
expect field Volume Slider minValue 10
expect field Volume Slider maxValue 20.00001
expect field Volume Slider normalizedValue 0.25
expect field Music Toggle isOn false
expect field Play Button interactable false
expect field Play Button isInteractable false
expect field Play Button onClick []
expect field Title Text text "Garage  of  dreams"
expect field Title Text alignment "UpperLeft"
expect field Car Transform position [1, 2.5, -3]
expect field Car Transform localScale [1, 1, 1]
)");
  ExpectFailures([this](const std::string& s) { return Run(s); },
                 {
                     {"expect field Volume Slider value 13", 1, "Slider.value of 'Volume': expected 13, got 12.5"},
                     {"expect field Swatch Image color [1, 0, 0, 1]", 1, "expected [1, 0, 0, 1], got [1, 0.5, 0, 1]"},
                     {"expect field Title Text text Garage", 1, "expected Garage, got Garage  of  dreams"},
                     {"expect field Swatch Image colour 1", 1, "Image has no field 'colour' (it has color,"},
                     {"expect field Swatch Imag color 1", 1, "unknown component 'Imag'"},
                     {"expect field Swatch Text text x", 1, "'Swatch' has no Text"},
                     {"expect field Volume Slider value [[[1", 1, "is not a value as a scene file writes it"},
                     {"expect field Car Transform speed 1", 1, "Transform has no field 'speed'"},
                 });
}

TEST_F(Scripts, EnabledInteractableAndCountSeeWhatThePlayerSees) {
  Button* buy = MakeButton("Buy", nullptr, {100, 100}, {80, 40});
  Object* panel = MakeRect("Shop", nullptr, {500, 500}, {300, 300});
  auto* group = panel->AddComponent<CanvasGroup>();
  Button* sell = MakeButton("Sell", panel, {0, 0}, {80, 40});
  // Five objects start with "Coin_" and the script expects 3. The hidden one is inactive, and
  // Coin_gone has been destroyed with no frame run since, so the count must leave out an object as
  // soon as Destroy is called on it.
  for (int i = 0; i < 3; ++i) scene().CreateObject("Coin_" + std::to_string(i));
  scene().CreateObject("Coin_hidden")->SetActive(false);
  scene().CreateObject("Coin_gone");
  Destroy(Find("Coin_gone"));
  // Turns off the Image and leaves the Button on the same object alone, because the enabled step
  // asks about one component and not the object.
  buy->GetComponent<Image>()->SetEnabled(false);

  ExpectPass(R"(expect enabled Buy Image false
expect enabled Buy Button true
expect interactable Sell true
expect count Coin_ 3
expect count Nothing 0
)");
  // The group is on the parent, so Sell stops taking input although its own flag is true, while
  // Buy, which is outside the panel, is unaffected.
  group->interactable = false;
  sell->interactable = true;
  ExpectPass("expect interactable Sell false\nexpect interactable Buy true");
  ExpectFailures([this](const std::string& s) { return Run(s); },
                 {
                     {"expect count Coin 4", 1, "3 active objects named 'Coin...', expected 4"},
                     {"expect enabled Buy Image true", 1, "the Image on 'Buy' is disabled, expected enabled"},
                     {"expect interactable Sell true", 1, "'Sell' is not interactable"},
                     {"expect interactable Shop true", 1, "'Shop' has no widget that takes input"},
                 });
}

// ---- acting on components and scenes -------------------------------------------------------

TEST_F(Scripts, CallRunsAnOperationTheFieldTableBinds) {
  auto* slider = MakeImage("Volume", nullptr, {960, 540}, {400, 40})->object().AddComponent<Slider>();
  // With this maximum, 42.5 lies inside the slider's range, so the value read back is the one the
  // call passed.
  slider->maxValue = 100;
  Button* play = MakeButton("Play", nullptr, {100, 100}, {80, 40});
  int clicks = 0;
  play->onClick.AddListener([&] { ++clicks; });
  ExpectPass("call Volume Slider SetValue 42.5\ncall Play Button Press");
  EXPECT_FLOAT_EQ(slider->value(), 42.5f);
  EXPECT_EQ(clicks, 1);
  // The argument is checked against what the operation takes: SetValue fails both without a number
  // and with a word, and Press fails when given anything.
  ExpectFailures([this](const std::string& s) { return Run(s); },
                 {
                     {"call Volume Slider SetValue loud", 1, "Slider.SetValue takes a finite number, got 'loud'"},
                     {"call Volume Slider SetValue", 1, "Slider.SetValue needs a number argument"},
                     {"call Play Button Press now", 1, "Button.Press takes no argument"},
                     {"call Volume Slider Spin", 1, "Slider has no operation 'Spin' (it has SetValue)"},
                     {"call Nobody Slider SetValue 1", 1, "no object 'Nobody'"},
                 });
}

TEST_F(Scripts, LoadSwitchesScenesAsTheGameDoes) {
  // The count in the same script shows that the new scene's objects are there by the step after
  // load.
  ExpectPass("load ScriptOther\nexpect scene ScriptOther\nexpect count OtherThing 1");
  // "Nowhere Land" is given without quotes and comes back whole, so load takes the rest of the
  // line as the name. The second case carries the exception's own text through to the message.
  ExpectFailures([this](const std::string& s) { return Run(s); },
                 {
                     {"load Nowhere Land", 1, "no scene named 'Nowhere Land'; registered: "},
                     {"load ScriptBroken", 1, "scene 'ScriptBroken' did not load: Scene 'ScriptBroken' failed to load: no road"},
                 });
}

TEST_F(Scripts, TheWallClockStartsWhereTheScriptSaysAndShifts) {
  using namespace std::chrono;
  // Whole Unix seconds. The cast drops the fraction, which is one reason the comparisons allow a
  // second either way.
  auto nowUnix = [] { return duration_cast<seconds>(WallClock::Current().time_since_epoch()).count(); };
  EXPECT_NEAR(double(nowUnix()), double(WallClock::kHeadlessStartUnix), 1.0);
  ExpectPass("clock-start 2030-06-15 08:30:00");
  const int64_t start = 1907742600;  // 2030-06-15 08:30:00 UTC
  EXPECT_NEAR(double(nowUnix()), double(start), 1.0);
  ExpectPass("shift-clock -36\nwait 2");
  // 36 hours back is 129600 seconds, and the scripted wait moves the clock on by 2, so the
  // expected time is 1907613002.
  EXPECT_NEAR(double(nowUnix()), double(start - 36 * 3600 + 2), 1.0);
  ExpectPass("shift-clock 1.5\nclock-start 2024-02-29 23:59:59");
  EXPECT_NEAR(double(nowUnix()), 1709251199.0, 1.0) << "a start given later wins over earlier shifts";
}

// ---- the game's hooks ----------------------------------------------------------------------

class GameScripts : public testsupport::GameTest {
 protected:
  // The base SetUp comes first because the engine must exist before its preferences can be
  // replaced. An in-memory SQLite database leaves nothing on disk, so each test starts from an
  // empty profile.
  void SetUp() override {
    GameTest::SetUp();
    engine().SetPreferences(std::make_unique<SqlitePreferences>(":memory:"));
  }
  ScriptResult Run(const std::string& text) { return ScriptRunner(runner(), hooks.get()).RunText(text); }
  void ExpectPass(const std::string& text) {
    ScriptResult r = Run(text);
    EXPECT_TRUE(r.ok) << "line " << r.line << ": " << r.message << "\nin:\n" << text;
  }
  // Initialised along with the fixture object, before SetUp runs, so building the hooks cannot
  // rely on the preferences set there.
  std::unique_ptr<ScriptHooks> hooks = game::MakeScriptHooks();
};

TEST_F(GameScripts, TheProfileIsWrittenAndReadAsTheGameDoes) {
  // A colour is stored as text, which is why the same key can be checked both as an encoded string
  // and as four components. Reading a colour that was not set gives 0,0,0,0, whereas a plain key
  // that was not set reads as absent.
  ScriptResult r = Run(R"(set money int 10000
set km float 0.1
set PlayerName text Ada Lovelace
set pait_car_3 color 1,0,0,1
expect profile money 10000
expect profile km 0.1
expect profile PlayerName Ada Lovelace
expect profile pait_car_3 AAAAgD8AAAAAAAAAAAAAgD8=
expect color pait_car_3 1,0,0,1
expect profile winter_best_lap absent
expect color car_color 0,0,0,0
)");
  EXPECT_TRUE(r.ok) << r.line << ": " << r.message;
  // Read through the game's own store, so a mistake shared by the script's set and expect steps
  // cannot hide itself.
  EXPECT_EQ(game::ProfileStore::ReadInt("money"), 10000);
  EXPECT_FLOAT_EQ(game::ProfileStore::ReadFloat("km"), 0.1f);

  // A set has to match the kind the key is stored as. pait_car_3 was written as a colour but is
  // kept as text, so the refusal of an int speaks of text.
  const std::vector<Failure> cases = {
      {"set money float 1.5", 1, "set money: \"money\" is stored as int, not as float"},
      {"set pait_car_3 int 1", 1, "\"pait_car_3\" is stored as text, not as int"},
      {"expect profile money absent", 1, "profile money: expected absent, got '10000'"},
      {"expect color pait_car_3 0,1,0,1", 1, "colour pait_car_3: expected 0,1,0,1, got 1,0,0,1"},
      {"expect color pait_car_3 0,1,0", 1, "is not a colour"},
  };
  ExpectFailures([this](const std::string& s) { return Run(s); }, cases);
  EXPECT_EQ(game::ProfileStore::ReadInt("money"), 10000) << "a refused set writes nothing";
}

TEST_F(GameScripts, ColourReadsLogTheGamesErrorLines) {
  game::ProfileStore::WriteText("short", "AAAA");                      // 3 bytes
  game::ProfileStore::WriteText("tagged", "AQAAAAAAAAAAAAAAAAAAAAA=");  // tag 1
  // Unreadable data comes back as 0,0,0,0, so the colour checks pass, and the log lines are what
  // tells the failed reads from a stored zero colour.
  ScriptResult r = Run(R"(expect color short 0,0,0,0
expect log Corrupt preference file for short
expect color tagged 0,0,0,0
expect log tagged is not a Float array
)");
  EXPECT_TRUE(r.ok) << r.line << ": " << r.message;
  // When the comparison fails, the message also carries what the read logged, so a script's author
  // can see that the zeros came from bad data.
  r = Run("expect color tagged 1,1,1,1");
  EXPECT_EQ(r.message, "colour tagged: expected 1,1,1,1, got 0,0,0,0 (the read logged: tagged is not a Float array)");
}

// The entry scene's own progress text, slowed down so that it can be seen.
TEST_F(GameScripts, LoadDelayHoldsBackgroundLoadsSoProgressShows) {
  ExpectPass("load-delay 2\nload Entry\nwait 1");
  auto* label = Find("loadingText")->GetComponent<Text>();
  EXPECT_EQ(label->text.rfind("Loading : ", 0), 0u) << label->text;
  // "Loading : " is 10 characters long, so the number starts at index 10, and stof stops at
  // whatever follows it.
  float shown = std::stof(label->text.substr(10));
  // One second of a two-second delay has passed, about halfway. The range leaves room for frames
  // spent on starting the load.
  EXPECT_GT(shown, 30);
  EXPECT_LT(shown, 50);
  // With the earlier wait this makes 2.1 seconds, just past the delay, so the load has finished
  // and the label has changed.
  ExpectPass("wait 1.1\nexpect text loadingText press play to continue\nload-delay 0");
}

// Every example of docs/scripts.md is a script that reads.
TEST_F(GameScripts, TheDocumentedExamplesRead) {
  // Opened relative to the fixtures folder, so moving either that folder or the document breaks
  // the path. The assertion after it turns that into a clear failure.
  std::ifstream in(std::string(DRIVE_TEST_FIXTURES) + "/../../docs/scripts.md");
  ASSERT_TRUE(in);
  std::string line, block;
  bool inBlock = false, isScript = false;
  int blocks = 0;
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) == 0) {
      // Reached at a closing fence, when the block is complete. Check parses without running
      // steps, so the examples may name objects and scenes that do not exist here.
      if (inBlock && isScript) {
        ScriptResult r = ScriptRunner::Check(block, hooks.get());
        EXPECT_TRUE(r.ok) << "line " << r.line << ": " << r.message << "\nin:\n" << block;
        ++blocks;
      }
      inBlock = !inBlock;
      // A bare fence marks a script, and one with a language after it is skipped. Closing fences
      // set this too, harmlessly, because the next opening fence sets it again before it is read.
      isScript = line == "```";
      block.clear();
    } else if (inBlock) {
      // getline drops the line end, so it is put back to keep the script's lines apart and the
      // reported line correct within the block.
      block += line + "\n";
    }
  }
  // Guards against an empty pass: if the document's fences changed form and no block matched, the
  // loop alone would report nothing.
  EXPECT_GE(blocks, 5);
}

// The game's steps are known to a parse-only check given the game's hooks.
TEST_F(GameScripts, CheckKnowsTheGamesSteps) {
  // Without the hooks the colour step is unknown and the line is refused. Tools that check the
  // game's scripts therefore have to pass them.
  EXPECT_FALSE(ScriptRunner::Check("expect color k 1,0,0,1").ok);
  EXPECT_TRUE(ScriptRunner::Check("expect color k 1,0,0,1", hooks.get()).ok);
}

}  // namespace
