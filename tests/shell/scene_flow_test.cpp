// Scene flow: the entry scene's held garage load behind its play button, the loading-screen
// service (switches, waiting, abandoning, progress), the press-to-continue screen, and the
// button-bound scene changes with their ad and online calls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/shell/EntrySceneController.h"
#include "game/shell/LoadingScreenWidgets.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/SceneChange.h"
#include "game/shell/SceneNames.h"
#include "game/shell/ShellHooks.h"
#include "platform/loading/LoadingScreenService.h"
#include "tests/support/TestSupport.h"

using namespace engine;
using namespace game;
using platform::LoadingScreenService;

namespace {

// Headless, a background load takes the same frames on every run (the simulated clock): the
// helpers wait for states rather than counts of frames, within a bound of simulated time.
constexpr int kMaxLoadFrames = 600;  // 10 s at 60 frames a second

class SceneFlowTest : public testsupport::GameTest {
 protected:
  LoadingScreenService& service() { return LoadingScreenService::Instance(); }

  void RunLoad() { RunUntil([this] { return !service().loading(); }); }
  void RunUntil(const std::function<bool()>& done) {
    for (int i = 0; i < kMaxLoadFrames && !done(); ++i) Step();
  }
  void Step() {
    RunFrames(1);
    if (names.empty() || names.back() != SceneManager::activeName()) names.push_back(SceneManager::activeName());
    progress.push_back(service().Progress());
  }
  void ExpectProgressClimbsInWholeNumbers() {
    for (size_t i = 0; i < progress.size(); ++i) {
      EXPECT_GE(progress[i], 0);
      EXPECT_LE(progress[i], 100);
      if (i) {
        EXPECT_GE(progress[i], progress[i - 1]) << "frame " << i;
      }
    }
  }
  // A real click through the pointer: press and release on the button's centre, so the click
  // lands inside a frame as in play (a load started there switches at that frame's end).
  bool Click(const std::string& name) {
    Object* o = Find(name);
    auto* rt = o ? o->GetComponent<RectTransform>() : nullptr;
    if (!rt) return false;
    Vec2 at = rt->position();
    backend().PointerDown(at);
    Step();
    backend().PointerUp(at);
    Step();
    return true;
  }

  std::vector<std::string> names;  // active scenes seen, in order, repeats folded
  std::vector<int> progress;
};

// ---- entry scene ---------------------------------------------------------------------------

TEST_F(SceneFlowTest, EntryHoldsTheGarageUntilPlayIsPressed) {
  ProfileStore::WriteInt("tutorial_ended", 0);
  SceneManager::LoadScene(0);
  ASSERT_EQ(SceneManager::activeName(), "Entry");
  auto* entry = FindObjectOfType<EntrySceneController>();
  ASSERT_NE(entry, nullptr);
  Object& panel = entry->loadingCanvas->object();
  Object& play = entry->playButton->object();
  Text& text = *entry->loadingCanvas->loadingText;
  EXPECT_FALSE(panel.activeSelf());
  EXPECT_FALSE(play.activeSelf());

  RunFrames(1);  // start: marker, listener, and the sequence waits a frame
  EXPECT_EQ(ProfileStore::ReadInt("tutorial_ended"), 1);
  EXPECT_FALSE(panel.activeSelf()) << "the panel opens with the load, one frame after start";
  ASSERT_EQ(entry->asyncOperation, nullptr);

  RunFrames(1);
  ASSERT_NE(entry->asyncOperation, nullptr);
  EXPECT_EQ(entry->asyncOperation->sceneName(), "Garage");
  EXPECT_TRUE(panel.activeSelf());
  EXPECT_EQ(text.text, "Loading : 0%");
  EXPECT_FALSE(play.activeSelf());
  EXPECT_FALSE(PressUiObject(play)) << "a hidden play button takes no tap";

  // Progress only changes between frames, so the value read before a frame is the one the
  // sequence sees during it.
  bool sawReady = false;
  for (int i = 0; i < kMaxLoadFrames && !sawReady; ++i) {
    float seen = entry->asyncOperation->progress();
    Step();
    if (seen >= 0.9f) {
      sawReady = true;
      EXPECT_EQ(text.text, "press play to continue");
      EXPECT_TRUE(play.activeSelf());
      EXPECT_FALSE(entry->loadingCanvas->loadingBar->object().activeSelf());
      EXPECT_FLOAT_EQ(entry->loadingCanvas->loadingBar->value(), 90.0f);
    } else {
      EXPECT_EQ(text.text, "Loading : 0%");
      EXPECT_FALSE(play.activeSelf()) << "shown before the load is nearly done";
    }
  }
  ASSERT_TRUE(sawReady);

  RunSeconds(3);  // no time-out: the entry scene waits for the tap
  EXPECT_EQ(SceneManager::activeName(), "Entry");
  EXPECT_EQ(text.text, "press play to continue");

  ASSERT_TRUE(PressUiObject(play));
  RunFrames(1);
  EXPECT_EQ(SceneManager::activeName(), "Garage");
  Object* title = Find("GarageCanvas/Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetComponent<Text>()->text, "Garage");
}

// ---- loading-screen service ----------------------------------------------------------------

TEST_F(SceneFlowTest, LoadShowsTheLoadingScreenAtOnceThenSwitchesToTheTarget) {
  service().Load("BigScene", false, "LoadScreen");
  EXPECT_EQ(SceneManager::activeName(), "LoadScreen") << "outside a frame the loading screen comes at once";
  EXPECT_EQ(service().Progress(), 0);
  RunLoad();
  EXPECT_EQ(names, (std::vector<std::string>{"LoadScreen", "BigScene"}));
  EXPECT_EQ(service().Progress(), 100);
  ExpectProgressClimbsInWholeNumbers();
}

TEST_F(SceneFlowTest, ButtonLoadInsideAFrameSwitchesAtThatFramesEnd) {
  SceneManager::LoadScene("BigScene");
  ASSERT_TRUE(Click("Loadlevel"));  // Example.Loadlevel: BigScene again behind LoadScreen
  // The click frame ended on the loading screen, not earlier and not later.
  EXPECT_EQ(names, (std::vector<std::string>{"BigScene", "LoadScreen"}));
  names.erase(names.begin());
  // The bar shows, each frame, the progress that stood when the frame ran.
  while (service().loading()) {
    int before = service().Progress();
    Step();
    if (SceneManager::activeName() != "LoadScreen") break;
    auto* bar = FindObjectOfType<ProgressBar>();
    ASSERT_TRUE(bar && bar->slider);
    EXPECT_FLOAT_EQ(bar->slider->value(), float(before));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"LoadScreen", "BigScene"}));
  ExpectProgressClimbsInWholeNumbers();
}

TEST_F(SceneFlowTest, WaitingLoadRaisesTheEventOnceAndSwitchesOnlyOnActivate) {
  int raised = 0;
  service().waitingForActivation.Subscribe([&] { ++raised; });
  service().Activate();  // nothing to activate yet
  service().Load("BigScene", true, "LoadScreenPressToContinue");
  EXPECT_FALSE(service().isWaitingForActivation());
  service().Activate();  // too early: ignored
  RunUntil([&] { return raised > 0; });
  RunSeconds(2);
  EXPECT_EQ(raised, 1);
  EXPECT_EQ(SceneManager::activeName(), "LoadScreenPressToContinue");
  EXPECT_TRUE(service().isWaitingForActivation());
  EXPECT_EQ(service().Progress(), 100);

  service().Activate();
  RunFrames(1);
  EXPECT_EQ(SceneManager::activeName(), "BigScene");
  RunFrames(10);
  EXPECT_EQ(raised, 1);
  EXPECT_FALSE(service().loading());
}

TEST_F(SceneFlowTest, NewLoadAbandonsTheOneInProgress) {
  struct Case {
    const char* label;
    bool firstIsReady;  // false: the second load comes at once; true: the first waits already
  };
  for (Case c : {Case{"before ready", false}, Case{"after ready", true}}) {
    SCOPED_TRACE(c.label);
    SceneManager::LoadScene("Test");
    names.clear();
    int raised = 0;
    service().waitingForActivation.Subscribe([&] { ++raised; });
    service().Load("BigScene", true, "LoadScreenPressToContinue");
    if (c.firstIsReady) RunUntil([&] { return service().isWaitingForActivation(); });
    service().Load("Garage", false, "LoadScreen");
    service().Activate();  // meant for the old load: must not bring it back
    RunLoad();
    RunFrames(5);
    EXPECT_EQ(SceneManager::activeName(), "Garage");
    for (auto& n : names) EXPECT_NE(n, "BigScene");
    EXPECT_EQ(raised, c.firstIsReady ? 1 : 0);
    service().waitingForActivation.Clear();
  }
}

TEST_F(SceneFlowTest, UnknownNamesGoToTheEngineWhichKeepsTheCurrentScene) {
  service().Load("No Such Scene", false, "LoadScreen");
  RunFrames(30);
  EXPECT_EQ(SceneManager::activeName(), "LoadScreen");
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "No Such Scene"));
  EXPECT_EQ(service().Progress(), 0);

  Log::ClearCapture();
  SceneManager::LoadScene("Test");
  service().Load("BigScene", false, "No Such Screen");
  EXPECT_EQ(SceneManager::activeName(), "Test");
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "No Such Screen"));
  RunLoad();
  EXPECT_EQ(SceneManager::activeName(), "BigScene") << "the target still arrives";
}

// ---- press-to-continue screen --------------------------------------------------------------

TEST_F(SceneFlowTest, PressToContinueIgnoresInputUntilReadyThenTheFirstPressActivates) {
  struct Case {
    const char* label;
    std::function<void(HeadlessBackend&)> press;
  };
  std::vector<Case> cases = {
      {"key", [](HeadlessBackend& b) { b.PressKey(Key::Space); }},
      {"mouse", [](HeadlessBackend& b) { b.PointerDown({960, 540}); }},
      {"touch", [](HeadlessBackend& b) { b.PointerDown({960, 540}, 0); }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    SceneManager::LoadScene("BigScene");
    ASSERT_TRUE(Click("Loadlevel2"));
    ASSERT_EQ(SceneManager::activeName(), "LoadScreenPressToContinue");
    auto* gate = FindObjectOfType<PressAnyKeyToContinue>();
    ASSERT_NE(gate, nullptr);
    RunFrames(1);
    ASSERT_TRUE(gate->text);
    EXPECT_FALSE(gate->text->enabled()) << "the prompt is hidden until the target is ready";

    // Presses in every frame up to the waiting event change nothing.
    for (int i = 0; i < kMaxLoadFrames && !service().isWaitingForActivation(); ++i) {
      c.press(backend());
      Step();
      backend().PointerUp({960, 540}, -1);
      backend().PointerUp({960, 540}, 0);
      ASSERT_EQ(SceneManager::activeName(), "LoadScreenPressToContinue");
    }
    ASSERT_TRUE(service().isWaitingForActivation());
    RunFrames(10);
    EXPECT_EQ(SceneManager::activeName(), "LoadScreenPressToContinue");
    EXPECT_TRUE(gate->sceneIsReady);
    EXPECT_TRUE(gate->text->enabled());

    c.press(backend());
    RunFrames(1);
    EXPECT_EQ(SceneManager::activeName(), "BigScene");
    backend().PointerUp({960, 540}, -1);
    backend().PointerUp({960, 540}, 0);
    RunFrames(1);
  }
}

// ---- scene changes that call the ad manager and the rooms client ---------------------------

TEST_F(SceneFlowTest, LeavingTheCityDisconnectsDropsTheBannerThenLoadsBehindLoadScreen) {
  std::vector<std::string> calls;
  OnlineHooks::Get().Disconnect = [&] { calls.push_back("disconnect"); };
  AdHooks::Get().DestroyBannerTop = [&] { calls.push_back("banner " + SceneManager::activeName()); };
  auto* exit = CreateObject("Exit")->AddComponent<LoadingNext>();
  exit->LoadScene("Garage");
  EXPECT_EQ(calls, (std::vector<std::string>{"disconnect", "banner Test"}));
  RunLoad();
  EXPECT_EQ(names, (std::vector<std::string>{"LoadScreen", "Garage"}));
}

TEST_F(SceneFlowTest, LaunchShowsAnInterstitialOnlyWhenTheAdManagerExists) {
  for (bool exists : {false, true}) {
    SCOPED_TRACE(exists ? "ad manager present" : "no ad manager");
    SceneManager::LoadScene("Test");
    names.clear();
    int shown = 0;
    AdHooks::Get().instanceExists = [exists] { return exists; };
    AdHooks::Get().showInterstitial = [&] { ++shown; };
    LaunchScene("BigScene");
    EXPECT_EQ(shown, exists ? 1 : 0);
    EXPECT_EQ(SceneManager::activeName(), "LoadScreen") << "the load does not wait for the ad";
    RunLoad();
    EXPECT_EQ(names, (std::vector<std::string>{"LoadScreen", "BigScene"}));
  }
}

}  // namespace
