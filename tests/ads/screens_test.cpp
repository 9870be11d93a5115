// The ad screens: the native ad on the loading screen and on a plain panel, the rewarded test
// drive in the garage (its states and its reward), and the delayed start of advertising in the
// entry scene.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/ads/AppTrackingTransparencyExample.h"
#include "game/ads/NativeAdLoading.h"
#include "game/ads/RewardedTestdrive.h"
#include "game/garage/GarageController.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/SceneNames.h"
#include "platform/loading/LoadingScreenService.h"
#include "tests/ads/AdsFixture.h"

using namespace engine;
using namespace game;
using platform::AdKind;
using platform::LoadingScreenService;

namespace {

// Puts the game's ad components into scenes and follows an ad from the network through the manager
// to what the player sees. ScreensTest covers the native panel, alone and on the loading screen,
// and the start of advertising in the entry scene; TestDriveTest builds on it to walk the garage
// by button presses. Components read the manager's answers in their own updates, so a screen
// changes a frame after the network has answered. Delays are checked from both sides, just before
// and just after they should end.
class ScreensTest : public adstest::AdsTest {
 protected:
  void Register() override {
    AdsTest::Register();
    SceneManager::Register("Target", testsupport::UnusedBuildIndex(), [](Scene& s) { s.CreateObject("Target marker"); });
  }
  AdsManager* Started() {
    AdsManager* m = MakeManager();
    RunFrames(1);
    m->InitAds();
    RunSeconds(0.7);
    return m;
  }
  // A native panel made by code, as the scene files make theirs.
  NativeAdLoading* NativePanel(bool loadingScreen) {
    Object* root = CreateObject("Ad Canvas");
    root->AddComponent<RectTransform>();
    Object* panel = CreateObject("Panel", root);
    panel->AddComponent<RectTransform>();
    // Each widget gets a RectTransform because the network registers only UI objects for a native
    // ad; without one, the registration would fail and be logged.
    auto widget = [&](const char* name) {
      Object* o = CreateObject(name, panel);
      o->AddComponent<RectTransform>();
      return o;
    };
    auto* n = root->AddComponent<NativeAdLoading>();
    n->isLoadingScreen = loadingScreen;
    n->adNativePanel = panel;
    n->adIcon = widget("Icon")->AddComponent<RawImage>();
    n->adChoices = widget("Choices")->AddComponent<RawImage>();
    n->adHeadline = widget("Headline")->AddComponent<Text>();
    n->adCallToAction = widget("Action")->AddComponent<Text>();
    n->adAdvertiser = widget("Advertiser")->AddComponent<Text>();
    n->OnAwake();  // as waking after its fields are set
    return n;
  }
};

// ---- native ad ---------------------------------------------------------------------------------

// A load that waits for activation shows when the panel asks for it: 3 s after the ad came, a
// tenth of a second after the load failed.
TEST_F(ScreensTest, TheLoadingScreenShowsTheAdAndAsksForActivationThreeSecondsLaterOrATenthAfterAFailure) {
  struct Case {
    const char* label;
    bool fills;
    double activation;
  };
  for (Case c : {Case{"the ad arrives", true, 3.0}, Case{"the load fails", false, 0.1}}) {
    SCOPED_TRACE(c.label);
    // A new engine for each case, so the loading service, the log and the manager's native ad
    // start empty.
    TearDown();
    SetUp();
    AdsManager* m = Started();
    network().Set("native", "fill", c.fills ? 1 : 0, nullptr);
    // Long enough for the target scene to be ready before the answer comes, which is checked
    // below. Otherwise the measured wait could include loading time.
    network().Set("native", "latency", 0.4, nullptr);
    Log::ClearCapture();
    LoadingScreenService::Instance().Load("Target", true, scenes::kLoadScreen);
    const char* answer = c.fills ? "Native ad loaded." : "Native ad failed to load: No fill.";
    ASSERT_TRUE(RunUntil([&] { return Log::Contains(answer); }, 5));
    ASSERT_EQ(SceneManager::activeName(), "LoadScreen");
    ASSERT_TRUE(LoadingScreenService::Instance().isWaitingForActivation()) << "ready before the answer came";
    // The delay is counted from the frame in which the answer was logged. The scene must change
    // 3.0 to about 3.03 s later when the ad came, or 0.1 to about 0.13 s later when it failed; the
    // two extra frames allow for the panel's late update and the scene change.
    const double arrived = Time::time();
    Object* panel = Find("LoadScreenCanvas")->FindChild("NativeAdPanel");
    EXPECT_FALSE(panel->activeSelf()) << "the answer came at the end of a frame";
    RunFrames(1);
    EXPECT_EQ(panel->activeSelf(), c.fills) << "shown on the first frame after the ad arrived";
    if (c.fills) {
      ASSERT_NE(m->nativeAd, nullptr);
      EXPECT_EQ(Find("LoadScreenCanvas/NativeAdPanel/adHeadline")->GetComponent<Text>()->text, m->nativeAd->GetHeadlineText());
      EXPECT_EQ(Find("LoadScreenCanvas/NativeAdPanel/adCallToActionButton/adCallToAction")->GetComponent<Text>()->text,
                m->nativeAd->GetCallToActionText());
      EXPECT_NE(Find("LoadScreenCanvas/NativeAdPanel/adIcon")->GetComponent<RawImage>()->texture, nullptr);
      EXPECT_TRUE(network().Showing(AdKind::Native));
    }
    ASSERT_TRUE(RunUntil([&] { return SceneManager::activeName() == "Target"; }, 6));
    const double waited = Time::time() - arrived;
    EXPECT_GE(waited, c.activation - 1e-6);
    EXPECT_LE(waited, c.activation + 2.0 / 60);
    EXPECT_EQ(Log::Count(LogLevel::Error, ""), 0u);
  }
}

TEST_F(ScreensTest, WithoutTheWaitFlagTheLoadingScreenNeverWaitsForTheAd) {
  Started();
  // Longer than the one second allowed for the scene change below, so a change in time cannot have
  // been set off by the ad.
  network().Set("native", "latency", 1.5, nullptr);
  Log::ClearCapture();
  LoadingScreenService::Instance().Load("Target", false, scenes::kLoadScreen);
  RunFrames(1);
  ASSERT_EQ(SceneManager::activeName(), "LoadScreen");
  ASSERT_TRUE(RunUntil([&] { return SceneManager::activeName() == "Target"; }, 1));
  EXPECT_FALSE(Log::Contains("Native ad loaded.")) << "in before the ad answered";
  EXPECT_FALSE(LoadingScreenService::Instance().loading());
  // The panel's own activation request, had it lived to make it, finds nothing to let in.
  LoadingScreenService::Instance().Activate();
  RunSeconds(0.5);
  EXPECT_EQ(SceneManager::activeName(), "Target");
  EXPECT_EQ(Log::Count(LogLevel::Error, ""), 0u);
}

TEST_F(ScreensTest, WithoutAManagerThePanelChecksEveryThreeSecondsThenAsksOnce) {
  NativePanel(false);
  auto checks = [] { return Log::Count(LogLevel::Info, "-----CheckForAdsToInitNative-----"); };
  // 0.95 s and then 1.05 s lie on either side of the first check at 1 s.
  RunSeconds(0.95);
  EXPECT_EQ(checks(), 0u);
  RunSeconds(0.1);
  EXPECT_EQ(checks(), 1u) << "the first check after 1 s";
  std::vector<std::string> lines;
  for (auto& l : Log::Captured()) lines.push_back(l.text);
  // Compares the whole captured log, so any other line written in the first second fails the test
  // too.
  EXPECT_EQ(lines, (std::vector<std::string>{"-----CheckForAdsToInitNative-----", "---admanager---", "---nativu---False"}));
  // Brings the clock to 7.05 s, past the checks at 1, 4 and 7 s.
  RunSeconds(6);
  EXPECT_EQ(checks(), 3u) << "then every 3 s: at 4 s and 7 s";
  EXPECT_EQ(network().loadRequests(AdKind::Native), 0);

  AdsManager* m = MakeManager();
  m->InitAds();
  // Brings the clock to 10.05 s. The fourth check, at 10 s, is the first to find a manager and
  // makes the request.
  RunSeconds(3);
  EXPECT_EQ(checks(), 4u);
  EXPECT_TRUE(Log::Contains("---admanager---AdsManager (AdsManager)"));
  EXPECT_EQ(network().loadRequests(AdKind::Native), 1);
  // Had the checks gone on, 13, 16 and 19 s would fall within these 9 s and the count would be 7.
  RunSeconds(9);
  EXPECT_EQ(checks(), 4u) << "the checks stop once the request is made";
  EXPECT_EQ(network().loadRequests(AdKind::Native), 1);
  EXPECT_TRUE(Find("Ad Canvas")->FindChild("Panel")->activeSelf());
}

TEST_F(ScreensTest, RegistrationsThatFailAreLoggedAndThePanelShowsAllTheSame) {
  Started();
  NativeAdLoading* n = NativePanel(false);
  n->adChoices.Reset();  // a designer left two parts unset
  n->adAdvertiser.Reset();
  // The panel asks only at its first check, after 1 s, so the limit of 3 s covers that wait and
  // the load. The frame that follows lets the panel take up the ad.
  ASSERT_TRUE(RunUntil([&] { return Log::Contains("Native ad loaded."); }, 3));
  RunFrames(1);
  EXPECT_TRUE(n->adNativePanel->activeSelf());
  EXPECT_TRUE(Log::Contains("adcgoice not reg"));
  EXPECT_TRUE(Log::Contains("advertiser not reg"));
  EXPECT_FALSE(Log::Contains("icon not reg"));
  EXPECT_FALSE(Log::Contains("headline not reg"));
}

TEST_F(ScreensTest, AnAppOpenAdHidesTheNativePanelFirst) {
  AdsManager* m = Started();
  NativeAdLoading* n = NativePanel(false);
  ASSERT_TRUE(RunUntil([&] { return n->adNativePanel->activeSelf(); }, 3));
  // Confirms that the app-open ad can show; otherwise Resume() would have no cause to hide the
  // panel.
  ASSERT_TRUE(m->IsAdAvailable());
  Resume();
  EXPECT_FALSE(n->adNativePanel->activeSelf());
  EXPECT_EQ(network().showingKind(), AdKind::AppOpen);
}

// ---- rewarded test drive -------------------------------------------------------------------------

// The game's garage, with the manager already running, opened by a returning player and stepped
// to a locked car, where the buy panel offers the test drive.
class TestDriveTest : public ScreensTest {
 protected:
  struct Garage {
    RewardedTestdrive* drive;
    GarageController* garage;
    Object* popup;
  };
  Garage OpenOnLockedCar(int carId) {
    ProfileStore::WriteText("PlayerName", "Tester");
    SceneManager::LoadScene("Garage");
    RunFrames(2);
    Garage g{nullptr, FindObjectOfType<GarageController>(), nullptr};
    // EXPECT lets the helper run on after a failure, so the later reads test their pointers first
    // and a caller may receive null members.
    EXPECT_NE(g.garage, nullptr);
    while (g.garage && g.garage->current_car_id != carId && !HasFailure()) Press("right_arrow");
    // It sits on the buy panel, which only a locked car shows: it starts with the first one.
    g.drive = FindObjectOfType<RewardedTestdrive>();
    EXPECT_NE(g.drive, nullptr);
    // Mind the meaning of this key: despite its name, a stored 1 marks a car that is still locked.
    EXPECT_EQ(ProfileStore::ReadInt("bought_car_" + std::to_string(carId)), 1) << "a locked car";
    g.popup = g.drive ? g.drive->adNotAvailablePopup.Get() : nullptr;
    EXPECT_NE(g.popup, nullptr);
    EXPECT_TRUE(g.drive && g.drive->watchAdButton->object().activeInHierarchy()) << "offered on a locked car";
    return g;
  }
  // Clicks a button inside a frame, as a player's tap lands (a scene change it asks for then
  // waits for the frame's end), then runs that frame.
  void Press(const std::string& name) {
    // A reference that notices destruction, tested again inside the queued input, because the
    // object may go before the frame gets to it.
    Ref<Object> target(Find(name));
    ASSERT_TRUE(target) << "nothing active named " << name;
    bool pressed = false;
    std::string why;
    // The lambda captures locals by reference. That holds only because the frame that runs it is
    // run before this method returns.
    backend().QueueInput([&](InputState&) {
      if (target) pressed = PressUiObject(*target, &why);
    });
    RunFrames(1);
    EXPECT_TRUE(pressed) << name << ": " << why;
  }
  // Presses the test-drive button; returns whether the popup came up (and hides it again).
  bool PressShowsPopup(Garage& g) {
    // Presses by full path, so another active object with the same short name cannot be hit
    // instead.
    Press(g.drive->watchAdButton->object().Path());
    bool shown = g.popup->activeSelf();
    // Hidden again so that the next call reports its own press and not a popup left over from this
    // one.
    g.popup->SetActive(false);
    return shown;
  }
  // The city is read on a worker thread: frames with a moment between them.
  bool RunUntilScene(const std::string& name) {
    // Test frames pass faster than real time, while the worker thread needs real time. The 1 ms
    // pauses give it at least 3 s over 3000 frames before the wait is given up.
    for (int i = 0; i < 3000 && SceneManager::activeName() != name; ++i) {
      RunFrames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return SceneManager::activeName() == name;
  }
};

TEST_F(TestDriveTest, TheButtonFollowsTheRewardedAdsState) {
  Started();
  // A slow answer keeps the button in its waiting state long enough for both presses.
  network().Set("rewarded", "latency", 1, nullptr);
  Garage g = OpenOnLockedCar(1);
  EXPECT_EQ(g.drive->adLoaded, AdState::waiting) << "the first check on start asks for a load";
  EXPECT_EQ(network().loadRequests(AdKind::Rewarded), 1);

  EXPECT_TRUE(PressShowsPopup(g));
  EXPECT_TRUE(PressShowsPopup(g));
  EXPECT_EQ(network().loadRequests(AdKind::Rewarded), 1) << "two presses while waiting ask for one load";
  ASSERT_TRUE(RunUntil([&] { return g.drive->adLoaded == AdState::loaded; }, 2));

  EXPECT_FALSE(PressShowsPopup(g));
  EXPECT_EQ(network().showingKind(), AdKind::Rewarded);
  // An early close brings no reward, so no test drive is stored and the scene stays. The second
  // that follows gives a late reaction time to show itself.
  ASSERT_TRUE(network().Close());  // closed before the reward: nothing happens
  RunSeconds(1);
  EXPECT_EQ(SceneManager::activeName(), "Garage");
  EXPECT_FALSE(ProfileStore::Contains("testdriveid"));
  EXPECT_EQ(g.drive->adLoaded, AdState::loaded) << "stays loaded after the show";
}

TEST_F(TestDriveTest, AfterAFailedLoadOnePressShowsThePopupAndAsksAgain) {
  Started();
  network().Set("rewarded", "fill", 0, nullptr);
  Garage g = OpenOnLockedCar(1);
  ASSERT_TRUE(RunUntil([&] { return g.drive->adLoaded == AdState::fail; }, 2));
  // Still one request: a failed load is not retried until the player presses.
  EXPECT_EQ(network().loadRequests(AdKind::Rewarded), 1);
  // Set before the press, because that press starts the new load and the load takes the settings
  // as they are then.
  network().Set("rewarded", "fill", 1, nullptr);
  EXPECT_TRUE(PressShowsPopup(g));
  EXPECT_EQ(g.drive->adLoaded, AdState::waiting);
  EXPECT_EQ(network().loadRequests(AdKind::Rewarded), 2);
  ASSERT_TRUE(RunUntil([&] { return g.drive->adLoaded == AdState::loaded; }, 2));
}

TEST_F(TestDriveTest, TheNoVideoNoticeGoesAwayByItselfThreeSecondsAfterItsLatestShowing) {
  // No manager is started here, so a press can only bring up the notice.
  Garage g = OpenOnLockedCar(1);
  Press(g.drive->watchAdButton->object().Path());
  ASSERT_TRUE(g.popup->activeSelf());
  RunSeconds(2);
  // Shown at 0 s, hidden and shown again at 2 s. At 4 s it must still be up, though a timer left
  // from the first showing would have ended at 3 s; at 5.2 s the second timer has run out.
  g.popup->SetActive(false);  // shown again later: its time starts again
  Press(g.drive->watchAdButton->object().Path());
  RunSeconds(2);
  EXPECT_TRUE(g.popup->activeSelf()) << "three seconds from the latest showing, not the first";
  RunSeconds(1.2);
  EXPECT_FALSE(g.popup->activeSelf());
}

TEST_F(TestDriveTest, WithoutAnAdManagerTheButtonOnlyShowsThePopup) {
  Garage g = OpenOnLockedCar(1);
  // The waiting state does not prove that a load is under way: without a manager the button stays
  // in it and the network gets no request at all.
  EXPECT_EQ(g.drive->adLoaded, AdState::waiting);
  EXPECT_TRUE(PressShowsPopup(g));
  RunSeconds(2);
  EXPECT_EQ(g.drive->adLoaded, AdState::waiting);
  EXPECT_EQ(network().totalLoadRequests(), 0);
}

TEST_F(TestDriveTest, TheRewardMakesTheShownLockedCarATestDriveAndLoadsTheCity) {
  Started();
  // Car 7 rather than the first locked one, so the stored id must come from the car on show and
  // not from a default.
  Garage g = OpenOnLockedCar(7);
  ASSERT_TRUE(RunUntil([&] { return g.drive->adLoaded == AdState::loaded; }, 2));
  ASSERT_FALSE(PressShowsPopup(g));
  ASSERT_TRUE(network().WatchToEnd());
  // One frame carries the whole chain: the reward stores the car and the mode, the launch shows an
  // interstitial from the pool that Started() loaded, and the loading screen opens with the city
  // as its target.
  RunFrames(1);
  EXPECT_EQ(ProfileStore::ReadInt("testdriveid"), 7);
  EXPECT_EQ(ProfileStore::ReadText("game_mode"), "single");
  EXPECT_EQ(ProfileStore::ReadInt("bought_car_7"), 1) << "still locked: a drive, not a gift";
  EXPECT_EQ(network().showingKind(), AdKind::Interstitial) << "the launch shows a loaded interstitial";
  EXPECT_EQ(SceneManager::activeName(), "LoadScreen");
  EXPECT_EQ(LoadingScreenService::Instance().targetScene(), scenes::kDriveCity);
  EXPECT_TRUE(RunUntilScene(scenes::kDriveCity));
}

// Leaving the garage with the manager running: the drive button shows the best loaded tier, and
// the garage's special ad is the special one.
TEST_F(TestDriveTest, LeavingTheGarageShowsALoadedInterstitialAndTheSpecialOneOnRequest) {
  Started();
  // The special ad and the high tier are both checked below, so the pool must have been loaded
  // before the garage opens.
  ASSERT_TRUE(RunUntil([&] { return network().AnyLoaded(AdKind::Interstitial); }, 2));
  ProfileStore::WriteText("PlayerName", "Tester");
  SceneManager::LoadScene("Garage");
  RunFrames(2);
  auto* garage = FindObjectOfType<GarageController>();
  ASSERT_NE(garage, nullptr);
  garage->ShowGarageSpecialAd();
  RunFrames(1);
  ASSERT_EQ(network().showingKind(), AdKind::Interstitial);
  EXPECT_EQ(network().shows().back().adUnitId, "unit/special");
  // Has to be closed first: the network shows one full-screen ad at a time and would refuse the
  // one that the drive button asks for.
  ASSERT_TRUE(network().Close());
  RunFrames(1);

  // The order is the player's path: each press runs one frame and opens the panel that holds the
  // next button, and Press() fails if that button is not active yet.
  for (const char* button : {"ShowCanvas 1", "SetGameMode single", "load_scene Drive City"}) Press(button);
  ASSERT_EQ(network().showingKind(), AdKind::Interstitial);
  EXPECT_EQ(network().shows().back().adUnitId, "unit/high") << "the high tier first, never the special one";
  EXPECT_EQ(SceneManager::activeName(), "LoadScreen") << "the load does not wait for the ad";
  EXPECT_TRUE(RunUntilScene(scenes::kDriveCity));
  EXPECT_EQ(network().showingKind(), AdKind::Interstitial) << "still up in the city until closed";
}

// ---- the start of advertising --------------------------------------------------------------------

TEST_F(ScreensTest, TheEntrySceneAsksTheNetworkForNothingInItsFirstTwoSeconds) {
  SceneManager::LoadScene("Entry");
  const double start = Time::time();
  // Times count from the request for the entry scene. The checks at 1.98 and 2.1 s enclose the
  // start at 2 s, those at 2.45 and 2.55 s the pool request at 2.5 s, and 62.55 s follows the
  // first renewal at 62.5 s, which brings the four requests to eight.
  auto runTo = [&](double t) { RunUntil([&] { return Time::time() >= start + t - 1e-9; }, 120); };
  runTo(1.98);
  EXPECT_FALSE(network().initialized());
  EXPECT_EQ(network().totalLoadRequests(), 0);
  runTo(2.1);
  EXPECT_TRUE(network().initialized());
  EXPECT_EQ(network().loadRequests(AdKind::Interstitial), 0);
  // The app-open ad is requested as soon as advertising starts, ahead of the interstitials, which
  // wait another half second.
  EXPECT_EQ(network().loadRequests(AdKind::AppOpen), 1);
  EXPECT_EQ(network().loadRequests(AdKind::Native), 1) << "the entry's native panel, held until then";
  runTo(2.45);
  EXPECT_EQ(network().loadRequests(AdKind::Interstitial), 0);
  runTo(2.55);
  EXPECT_EQ(network().loadRequests(AdKind::Interstitial), 4) << "0.5 s after the start";
  runTo(62.55);
  EXPECT_EQ(network().loadRequests(AdKind::Interstitial), 8) << "and every 60 s";
  EXPECT_EQ(Log::Count(LogLevel::Error, ""), 0u);
}

}  // namespace
