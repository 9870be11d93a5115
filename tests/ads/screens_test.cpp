// The ad screens: the native ad on the loading screen and on a plain panel, the rewarded test
// drive's states and its reward, and the delayed start of advertising in the entry scene.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/ads/AppTrackingTransparencyExample.h"
#include "game/ads/NativeAdLoading.h"
#include "game/ads/RewardedTestdrive.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/SceneNames.h"
#include "platform/loading/LoadingScreenService.h"
#include "tests/ads/AdsFixture.h"
#include "tests/ads/TestGarage.h"

using namespace engine;
using namespace game;
using platform::AdKind;
using platform::LoadingScreenService;

namespace {

class ScreensTest : public adstest::AdsTest {
 protected:
  void Register() override {
    AdsTest::Register();
    adstest::RegisterTestGarage();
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

TEST_F(ScreensTest, TheLoadingScreenShowsTheAdAndLetsItsSceneInThreeSecondsLaterOrATenthAfterAFailure) {
  struct Case {
    const char* label;
    bool fills;
    double activation;
  };
  for (Case c : {Case{"the ad arrives", true, 3.0}, Case{"the load fails", false, 0.1}}) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    AdsManager* m = Started();
    network().Set("native", "fill", c.fills ? 1 : 0, nullptr);
    network().Set("native", "latency", 0.4, nullptr);
    Log::ClearCapture();
    LoadingScreenService::Instance().Load("Target", false, scenes::kLoadScreen);
    const char* answer = c.fills ? "Native ad loaded." : "Native ad failed to load: No fill.";
    ASSERT_TRUE(RunUntil([&] { return Log::Contains(answer); }, 5));
    ASSERT_EQ(SceneManager::activeName(), "LoadScreen") << "the target is held for the ad";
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

TEST_F(ScreensTest, ALoadingScreenNeverWaitsLongForAnAdThatDoesNotCome) {
  // A manager whose network was never started: the native load stays queued for good.
  MakeManager();
  RunFrames(1);
  LoadingScreenService::Instance().Load("Target", false, scenes::kLoadScreen);
  ASSERT_TRUE(RunUntil([&] { return SceneManager::activeName() == "Target"; }, 10));
  EXPECT_GE(Time::realtimeSinceStartup(), 6.0);
  EXPECT_TRUE(Log::Contains("No native ad answer in time: loading on"));
}

TEST_F(ScreensTest, WithoutAManagerThePanelChecksEveryThreeSecondsThenAsksOnce) {
  NativePanel(false);
  auto checks = [] { return Log::Count(LogLevel::Info, "-----CheckForAdsToInitNative-----"); };
  RunSeconds(0.95);
  EXPECT_EQ(checks(), 0u);
  RunSeconds(0.1);
  EXPECT_EQ(checks(), 1u) << "the first check after 1 s";
  std::vector<std::string> lines;
  for (auto& l : Log::Captured()) lines.push_back(l.text);
  EXPECT_EQ(lines, (std::vector<std::string>{"-----CheckForAdsToInitNative-----", "---admanager---", "---nativu---False"}));
  RunSeconds(6);
  EXPECT_EQ(checks(), 3u) << "then every 3 s: at 4 s and 7 s";
  EXPECT_EQ(network().loadRequests(AdKind::Native), 0);

  AdsManager* m = MakeManager();
  m->InitAds();
  RunSeconds(3);
  EXPECT_EQ(checks(), 4u);
  EXPECT_TRUE(Log::Contains("---admanager---AdsManager (AdsManager)"));
  EXPECT_EQ(network().loadRequests(AdKind::Native), 1);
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
  ASSERT_TRUE(m->IsAdAvailable());
  Resume();
  EXPECT_FALSE(n->adNativePanel->activeSelf());
  EXPECT_EQ(network().showingKind(), AdKind::AppOpen);
}

// ---- rewarded test drive -------------------------------------------------------------------------

struct TestDriveScene {
  RewardedTestdrive* drive;
  adstest::TestGarage* garage;
  Object* popup;
};

TestDriveScene MakeTestDrive(int carId) {
  Object* canvas = CreateObject("Garage Canvas");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<Canvas>();
  auto* garage = canvas->AddComponent<adstest::TestGarage>();
  garage->current_car = carId;
  Object* button = CreateObject("watchAdButton", canvas);
  button->AddComponent<RectTransform>();
  button->AddComponent<Image>();
  Object* popup = CreateObject("adNotAvailablePopup", canvas);
  popup->AddComponent<RectTransform>();
  popup->SetActive(false);
  auto* drive = canvas->AddComponent<RewardedTestdrive>();
  drive->watchAdButton = button->AddComponent<Button>();
  drive->adNotAvailablePopup = popup;
  drive->garageCarController = canvas;
  return {drive, garage, popup};
}

class TestDriveTest : public ScreensTest {
 protected:
  // Presses the button as a player does; returns whether the popup came up (and hides it again).
  bool PressShowsPopup(TestDriveScene& t) {
    std::string why;
    EXPECT_TRUE(PressUiObject(t.drive->watchAdButton->object(), &why)) << why;
    bool shown = t.popup->activeSelf();
    t.popup->SetActive(false);
    return shown;
  }
};

TEST_F(TestDriveTest, TheButtonFollowsTheRewardedAdsState) {
  Started();
  network().Set("rewarded", "latency", 1, nullptr);
  TestDriveScene t = MakeTestDrive(7);
  RunFrames(1);
  EXPECT_EQ(t.drive->adLoaded, AdState::waiting) << "the first check on start asks for a load";
  EXPECT_EQ(network().loadRequests(AdKind::Rewarded), 1);

  EXPECT_TRUE(PressShowsPopup(t));
  EXPECT_TRUE(PressShowsPopup(t));
  EXPECT_EQ(network().loadRequests(AdKind::Rewarded), 1) << "two presses while waiting ask for one load";
  ASSERT_TRUE(RunUntil([&] { return t.drive->adLoaded == AdState::loaded; }, 2));

  EXPECT_FALSE(PressShowsPopup(t));
  EXPECT_EQ(network().showingKind(), AdKind::Rewarded);
  ASSERT_TRUE(network().Close());  // closed before the reward: nothing happens
  RunSeconds(1);
  EXPECT_EQ(SceneManager::activeName(), "Test");
  EXPECT_FALSE(ProfileStore::Contains("testdriveid"));
  EXPECT_EQ(t.drive->adLoaded, AdState::loaded) << "stays loaded after the show";
}

TEST_F(TestDriveTest, AfterAFailedLoadOnePressShowsThePopupAndAsksAgain) {
  Started();
  network().Set("rewarded", "fill", 0, nullptr);
  TestDriveScene t = MakeTestDrive(7);
  RunFrames(1);
  ASSERT_TRUE(RunUntil([&] { return t.drive->adLoaded == AdState::fail; }, 2));
  EXPECT_EQ(network().loadRequests(AdKind::Rewarded), 1);
  network().Set("rewarded", "fill", 1, nullptr);
  EXPECT_TRUE(PressShowsPopup(t));
  EXPECT_EQ(t.drive->adLoaded, AdState::waiting);
  EXPECT_EQ(network().loadRequests(AdKind::Rewarded), 2);
  ASSERT_TRUE(RunUntil([&] { return t.drive->adLoaded == AdState::loaded; }, 2));
}

TEST_F(TestDriveTest, WithoutAnAdManagerTheButtonOnlyShowsThePopup) {
  TestDriveScene t = MakeTestDrive(7);
  RunFrames(1);
  EXPECT_EQ(t.drive->adLoaded, AdState::waiting);
  EXPECT_TRUE(PressShowsPopup(t));
  RunSeconds(2);
  EXPECT_EQ(t.drive->adLoaded, AdState::waiting);
  EXPECT_EQ(network().totalLoadRequests(), 0);
}

TEST_F(TestDriveTest, TheRewardMakesTheShownCarATestDriveAndLoadsTheCity) {
  Started();
  TestDriveScene t = MakeTestDrive(7);
  ASSERT_TRUE(RunUntil([&] { return t.drive->adLoaded == AdState::loaded; }, 2));
  ASSERT_FALSE(PressShowsPopup(t));
  ASSERT_TRUE(network().WatchToEnd());
  RunFrames(1);
  EXPECT_EQ(ProfileStore::ReadInt("testdriveid"), 7);
  EXPECT_EQ(ProfileStore::ReadText("game_mode"), "single");
  EXPECT_EQ(network().showingKind(), AdKind::Interstitial) << "the launch shows a loaded interstitial";
  EXPECT_EQ(SceneManager::activeName(), "LoadScreen");
  ASSERT_TRUE(RunUntil([&] { return SceneManager::activeName() == scenes::kDriveCity; }, 10));
}

// ---- the start of advertising --------------------------------------------------------------------

TEST_F(ScreensTest, TheEntrySceneAsksTheNetworkForNothingInItsFirstTwoSeconds) {
  SceneManager::LoadScene("Entry");
  const double start = Time::time();
  auto runTo = [&](double t) { RunUntil([&] { return Time::time() >= start + t - 1e-9; }, 120); };
  runTo(1.98);
  EXPECT_FALSE(network().initialized());
  EXPECT_EQ(network().totalLoadRequests(), 0);
  runTo(2.1);
  EXPECT_TRUE(network().initialized());
  EXPECT_EQ(network().loadRequests(AdKind::Interstitial), 0);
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
