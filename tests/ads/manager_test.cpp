// The ad manager: one instance for the run, the interstitial pool and its renewal, the tier
// order, the app-open ad on return from the background and when it is held back, the banner,
// native requests, and the shell's hooks it installs.
#include <gtest/gtest.h>

#include <vector>

#include "game/shell/ShellHooks.h"
#include "tests/ads/AdsFixture.h"

using namespace engine;
using namespace game;
using platform::AdKind;

namespace {

// Runs a manager against the simulated ad network and judges it by what that network saw: requests
// counted per kind, the ad on screen, log lines and the manager's own fields. Most tests take a
// manager from Started(), act through its methods, the shell's hooks or Resume(), then look at the
// network. Requests and shows take effect in the call, but answers and ad events come at a frame's
// end, so a test has to run frames before it checks them. Settings changed with Set() hold for the
// loads that follow.
class ManagerTest : public adstest::AdsTest {
 protected:
  void Register() override {
    AdsTest::Register();
    // A later scene that holds a copy of the manager.
    SceneManager::Register("WithCopy", testsupport::UnusedBuildIndex(),
                           [](Scene& s) { s.CreateObject("AdsManager copy")->AddComponent<AdsManager>(); });
  }
  // A started manager whose pool has loaded once.
  AdsManager* Started() {
    // The pool is requested 0.5 s after InitAds, so 0.7 s leaves about 0.2 s for the answers. A
    // network latency above that would hand the tests a manager with empty slots.
    AdsManager* m = MakeManager();
    RunFrames(1);
    m->InitAds();
    RunSeconds(0.7);
    return m;
  }
  // The interstitial on screen closes; the manager hears of it at this frame's end.
  void CloseAd() {
    // A failed ASSERT leaves this helper, not the test that called it, so the test goes on with
    // its later checks.
    ASSERT_TRUE(network().Close());
    RunFrames(1);
  }
};

TEST_F(ManagerTest, ThePoolIsRequestedAfterHalfASecondThenRenewedEveryMinute) {
  AdsManager* m = MakeManager();
  RunSeconds(1);
  EXPECT_EQ(network().totalLoadRequests(), 0) << "nothing loads before InitAds";
  m->InitAds();
  const double start = Time::time();
  // Moves to an absolute game time counted from InitAds, so overshoot in one step does not add to
  // the next. The 1e-9 absorbs rounding in the summed frame times; without it a step could end one
  // frame late.
  auto runTo = [&](double t) { RunUntil([&] { return Time::time() >= start + t - 1e-9; }, 120); };
  runTo(0.45);
  EXPECT_EQ(network().loadRequests(AdKind::Interstitial), 0);
  runTo(0.55);
  ASSERT_EQ(network().loadRequests(AdKind::Interstitial), 4);
  EXPECT_EQ(network().loadRequests(AdKind::AppOpen), 1);
  EXPECT_EQ(network().loadRequests(AdKind::Rewarded), 0) << "the test drive asks for the rewarded load";
  ASSERT_TRUE(m->interstitialAd1 && m->interstitialAd2 && m->interstitialAd3 && m->interstitialAdSpecial);
  EXPECT_EQ(m->interstitialAd1->adUnitId(), "unit/high");
  EXPECT_EQ(m->interstitialAd2->adUnitId(), "unit/medium");
  EXPECT_EQ(m->interstitialAd3->adUnitId(), "unit/low");
  EXPECT_EQ(m->interstitialAdSpecial->adUnitId(), "unit/special");

  // Checks just before and just after each renewal. Renewal 1 looks at 1.5 s, 60.4 s (still 4
  // requests) and 60.55 s (8); renewal 2 at 61.5 s, 120.4 s (8) and 120.55 s (12).
  for (int renewal = 1; renewal <= 2; ++renewal) {
    SCOPED_TRACE(renewal);
    runTo(0.5 + 60 * (renewal - 1) + 1);
    // Weak pointers watch the old ads without keeping them alive. Shared ones would make the
    // expired() check below fail even when the manager had let go.
    std::weak_ptr<platform::InterstitialAd> before[] = {m->interstitialAd1, m->interstitialAd2, m->interstitialAd3,
                                                        m->interstitialAdSpecial};
    for (auto& ad : before) EXPECT_TRUE(ad.lock()->IsLoaded()) << "loaded, never shown";
    runTo(0.5 + 60 * renewal - 0.1);
    EXPECT_EQ(network().loadRequests(AdKind::Interstitial), 4 * renewal);
    runTo(0.5 + 60 * renewal + 0.05);
    EXPECT_EQ(network().loadRequests(AdKind::Interstitial), 4 * (renewal + 1));
    for (auto& old : before) EXPECT_TRUE(old.expired()) << "every slot holds a new ad; the old one is dropped";
  }
}

// The special slot is filled in two cases, once beside loaded tiers and once alone, to show that
// the ordinary call passes it over even when the alternative is no ad.
TEST_F(ManagerTest, ShowInterstitialTakesTheDearestLoadedTierAndNeverTheSpecialOne) {
  AdsManager* m = Started();
  struct Case {
    const char* label;
    bool high, medium, low, special;
    const char* shown;  // unit id, or "" for none
  };
  for (Case c : {Case{"only low", false, false, true, false, "unit/low"}, Case{"high and low", true, false, true, false, "unit/high"},
                 Case{"medium and low", false, true, true, true, "unit/medium"},
                 Case{"only the special one", false, false, false, true, ""}, Case{"none", false, false, false, false, ""}}) {
    SCOPED_TRACE(c.label);
    // Each slot gets an ad that fills or not, as the case says.
    auto slot = [&](bool fills, const char* unit) {
      // Fill is one setting for the whole kind, so it is set right before each load. This works
      // because a load's outcome is settled by the settings at the LoadAd call, though its answer
      // comes later.
      network().Set("interstitial", "fill", fills ? 1 : 0, nullptr);
      auto ad = platform::InterstitialAd::Create(unit);
      ad->LoadAd({});
      return ad;
    };
    m->interstitialAd1 = slot(c.high, "unit/high");
    m->interstitialAd2 = slot(c.medium, "unit/medium");
    m->interstitialAd3 = slot(c.low, "unit/low");
    m->interstitialAdSpecial = slot(c.special, "unit/special");
    RunSeconds(0.3);
    // Cleared by hand, so a true value below can come only from this case's show call.
    m->ShowingInterstitial = false;
    m->showInterstitial();
    const platform::FullScreenAd* on = network().showing();
    EXPECT_EQ(on ? on->adUnitId() : std::string(), c.shown);
    EXPECT_EQ(m->ShowingInterstitial, *c.shown != '\0');
    if (on) CloseAd();
  }
  // The last case left fill at 0. Without this the renewed pool would stay empty and the special
  // show would have nothing to present.
  network().Set("interstitial", "fill", 1, nullptr);
  m->RequestInterstitial();
  RunSeconds(0.3);
  m->showSpecialInterstitial();
  ASSERT_NE(network().showing(), nullptr);
  EXPECT_EQ(network().showing()->adUnitId(), "unit/special");
}

TEST_F(ManagerTest, ResumingShowsTheAppOpenAdOnlyWhenNothingHoldsItBack) {
  struct Case {
    const char* label;
    std::function<void(AdsManager&)> before;
    bool shows;
  };
  // The waits of 0.3 s and 0.6 s lie on either side of the moment when a closed interstitial stops
  // holding the app-open ad back. A rewarded ad's hold does not run out that way: it still stands
  // after 5 s, and the last case shows it lifted by an interstitial shown and closed.
  std::vector<Case> cases = {
      {"nothing happened", [](AdsManager&) {}, true},
      {"0.3 s after an interstitial closed",
       [this](AdsManager& m) {
         m.showInterstitial();
         CloseAd();
         RunSeconds(0.3);
       },
       false},
      {"0.6 s after an interstitial closed",
       [this](AdsManager& m) {
         m.showInterstitial();
         CloseAd();
         RunSeconds(0.6);
       },
       true},
      {"banner in view", [this](AdsManager& m) { m.RequestBannerTop(), RunSeconds(0.3); }, false},
      {"banner gone again",
       [this](AdsManager& m) {
         m.RequestBannerTop();
         RunSeconds(0.3);
         m.DestroyBannerTop();
       },
       true},
      {"after a rewarded ad",
       [this](AdsManager& m) {
         m.RequestVideoAd();
         RunSeconds(0.3);
         m.ShowRewardedTestDrive();
         // Inside a lambda a failed ASSERT ends only the lambda; the loop below would still go on
         // to Resume().
         ASSERT_TRUE(network().WatchToEnd());
         RunSeconds(5);
       },
       false},
      {"after a rewarded ad, then an interstitial shown and closed",
       [this](AdsManager& m) {
         m.RequestVideoAd();
         RunSeconds(0.3);
         m.ShowRewardedTestDrive();
         ASSERT_TRUE(network().WatchToEnd());
         RunSeconds(1);
         m.showInterstitial();
         CloseAd();
         RunSeconds(0.6);
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Rebuilds the engine by hand for each case, so flags, close times and banners left by one
    // case cannot decide the next. The framework itself does this only once per test.
    TearDown();
    SetUp();
    AdsManager* m = Started();
    // Without a loaded app-open ad, the cases that expect no show would pass for the wrong reason.
    ASSERT_TRUE(m->IsAdAvailable());
    c.before(*m);
    Log::ClearCapture();
    Resume();
    EXPECT_EQ(network().showingKind() == AdKind::AppOpen, c.shows);
    EXPECT_EQ(Log::Contains("showingOpenAd"), c.shows);
  }
}

TEST_F(ManagerTest, TheAppOpenAdLogsItsEventsAndLoadsAgainOnlyAfterADismissalOrAFailedShow) {
  AdsManager* m = Started();
  Log::ClearCapture();
  m->ShowOpenAdIfAvailable();
  RunFrames(1);
  EXPECT_TRUE(m->isShowingAd);
  // This call must return before it logs: the exact list below holds the "Open Ads" line once.
  m->ShowOpenAdIfAvailable();  // on screen already: nothing
  CloseAd();
  std::vector<std::string> lines;
  for (auto& l : Log::Captured()) lines.push_back(l.text);
  EXPECT_EQ(lines, (std::vector<std::string>{"Open Ads ShowOpenAdIfAvailable", "Displayed app open ad", "Recorded ad impression",
                                             "Received paid event. (currency: USD, value: 1000", "Closed app open ad"}));
  EXPECT_FALSE(m->isShowingAd);
  EXPECT_FALSE(m->IsAdAvailable());
  // One load from InitAds and one started by the dismissal.
  EXPECT_EQ(network().loadRequests(AdKind::AppOpen), 2);
  ASSERT_TRUE(RunUntil([&] { return m->IsAdAvailable(); }));

  // Makes the next show fail and the load after it go unfilled. The failed show asks for load 3,
  // that load fails, and the chain must end there: the count is still 3 after 30 s.
  network().Set("appopen", "showfail", 1, nullptr);
  network().Set("appopen", "fill", 0, nullptr);
  Log::ClearCapture();
  m->ShowOpenAdIfAvailable();
  RunSeconds(0.5);
  EXPECT_TRUE(Log::Contains("Failed to present the ad (reason: The ad could not be presented.)"));
  EXPECT_TRUE(Log::Contains("Failed to load the ad. (reason: No fill.)"));
  EXPECT_FALSE(m->IsAdAvailable());
  RunSeconds(30);
  EXPECT_EQ(network().loadRequests(AdKind::AppOpen), 3) << "no retry after a failed load";
}

TEST_F(ManagerTest, TheBannerIsInViewAtOnceAndGoesWhenDestroyed) {
  AdsManager* m = Started();
  m->RequestBannerTop();
  EXPECT_TRUE(m->isBannerInView);
  RunSeconds(0.3);
  ASSERT_NE(network().visibleBanner(), nullptr);
  // Keeps the first view within reach after the manager's field has moved on to its replacement.
  auto first = m->bannerViewTopLeft;
  m->RequestBannerTop();  // a second request replaces the banner instead of stacking one
  RunSeconds(0.3);
  EXPECT_FALSE(first->visible());
  m->DestroyBannerTop();
  EXPECT_FALSE(m->isBannerInView);
  EXPECT_EQ(network().visibleBanner(), nullptr);
}

TEST_F(ManagerTest, EachNativeRequestAnswersItsOwnCallerOnce) {
  AdsManager* m = Started();
  for (bool fills : {true, false}) {
    SCOPED_TRACE(fills ? "filled" : "failed");
    network().Set("native", "fill", fills ? 1 : 0, nullptr);
    Log::ClearCapture();
    std::vector<std::string> answers;
    auto ask = [&](const char* who) {
      // The callback holds a reference to answers, so the list has to outlive both requests; the
      // wait of 1 s below sees to that.
      m->RequestNativeAd([&answers, who](std::shared_ptr<platform::NativeAd> ad) {
        answers.push_back(std::string(who) + (ad ? " ad" : " none"));
      });
    };
    ask("first");
    // Two requests overlap here. If the manager kept a single callback, the second would overwrite
    // the first, and "first" would be missing from the answers.
    ask("second");  // before the first has its answer
    EXPECT_TRUE(answers.empty());
    RunSeconds(1);
    const char* what = fills ? " ad" : " none";
    EXPECT_EQ(answers, (std::vector<std::string>{std::string("first") + what, std::string("second") + what}));
    EXPECT_EQ(Log::Count(LogLevel::Info, fills ? "Native ad loaded." : "Native ad failed to load: No fill."), 2u);
    if (fills) {
      EXPECT_NE(m->nativeAd, nullptr);
    }
  }
}

TEST_F(ManagerTest, TheFirstInstanceStaysForTheRunAndACopyInALaterSceneRemovesItself) {
  AdsManager* first = MakeManager();
  RunFrames(1);
  ASSERT_EQ(AdsManager::instance(), first);
  SceneManager::LoadScene("WithCopy");
  RunFrames(2);
  EXPECT_EQ(SceneManager::activeName(), "WithCopy");
  EXPECT_EQ(AdsManager::instance(), first);
  // Compares addresses, so a new object that merely has the same name would not pass.
  EXPECT_EQ(Find("AdsManager"), &first->object()) << "kept across the change";
  EXPECT_EQ(Find("AdsManager copy"), nullptr) << "the copy's object is gone";
  EXPECT_EQ(scene().FindObjectsOfType<AdsManager>().size(), 1u);
}

TEST_F(ManagerTest, TheShellReachesTheManagerThroughItsHooksWhileItLives) {
  EXPECT_FALSE(AdHooks::InstanceExists());
  AdsManager* m = Started();
  EXPECT_TRUE(AdHooks::InstanceExists());
  AdHooks::ShowInterstitial();
  EXPECT_EQ(network().showingKind(), AdKind::Interstitial);
  CloseAd();
  RunSeconds(1);
  AdHooks::ShowSpecialInterstitial();
  ASSERT_NE(network().showing(), nullptr);
  EXPECT_EQ(network().showing()->adUnitId(), "unit/special");
  CloseAd();
  m->RequestBannerTop();
  AdHooks::RemoveBannerTop();
  EXPECT_FALSE(m->isBannerInView);

  // The object goes at the frame's end, hence the frame before the checks. An emptied hook matters
  // because a leftover one would call into a destroyed manager.
  Destroy(&m->object());
  RunFrames(1);
  EXPECT_EQ(AdsManager::instance(), nullptr);
  EXPECT_FALSE(AdHooks::InstanceExists());
  EXPECT_FALSE(AdHooks::Get().showInterstitial) << "hooks removed with the manager";
}

}  // namespace
