// The ad network stand-in: answers after the call and its latency, fill and failure shares
// drawn from a seeded generator, the settings files, full-screen shows with their events, the
// rewarded countdown, banners, native loaders and registrations, and the overlay on screen.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "engine/ui/DrawList.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "platform/ads/AdOverlay.h"
#include "tests/ads/AdsFixture.h"

using namespace engine;
using namespace platform;

namespace {

// Uses the platform's ad classes directly, with no manager between them and the simulated network.
// An ad object sends a load, the settings decide its outcome, and the answer comes back as an
// event at a frame's end; Show() then puts the ad on screen until Close() or WatchToEnd(), and the
// network keeps a record of the show. SetUp starts the SDK and runs five frames, so that loads go
// straight out. The tests of loading before the start use a fixture without that step. Handlers
// must be subscribed before the frame that delivers their event.
class NetworkTest : public adstest::AdsTest {
 protected:
  void Register() override {
    AdsTest::Register();
    // An empty scene, there only to be changed to while an ad is on screen.
    SceneManager::Register("Other", testsupport::UnusedBuildIndex(), [](Scene&) {});
  }
  void SetUp() override {
    AdsTest::SetUp();
    MobileAds::Initialize(nullptr);
    RunFrames(5);
  }
  // A loaded interstitial.
  std::shared_ptr<InterstitialAd> Loaded(const std::string& unit = "unit/x") {
    auto ad = InterstitialAd::Create(unit);
    ad->LoadAd({});
    // EXPECT rather than ASSERT, since ASSERT needs a function that returns void. On failure the
    // caller still gets the ad, unloaded.
    EXPECT_TRUE(RunUntil([&] { return ad->IsLoaded(); }));
    return ad;
  }
};

TEST_F(NetworkTest, AnswersComeAtAFrameEndAfterTheCallAndItsLatency) {
  // A latency of zero shows that the answer still waits for the frame's end. With 0.5 it must come
  // between 0.5 s and one frame later, about 0.517 s.
  for (double latency : {0.0, 0.5}) {
    SCOPED_TRACE(latency);
    network().Set("interstitial", "latency", latency, nullptr);
    auto ad = InterstitialAd::Create("unit/x");
    int loaded = 0;
    ad->OnAdLoaded.Subscribe([&] { ++loaded; });
    // Measured in unscaled time, the clock the latency is checked against, so the game's time
    // scale plays no part.
    const double start = Time::unscaledTime();
    ad->LoadAd({});
    EXPECT_EQ(loaded, 0) << "never inside the call";
    EXPECT_FALSE(ad->IsLoaded());
    ASSERT_TRUE(RunUntil([&] { return loaded > 0; }));
    EXPECT_GE(Time::unscaledTime() - start, latency - 1e-9);
    EXPECT_LE(Time::unscaledTime() - start, latency + 1.0 / 60 + 1e-9);
    // More frames after the answer, to show that the event is not raised again.
    RunFrames(3);
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(ad->IsLoaded());
  }
}

// A fresh engine's network, not started yet.
class NetworkStartTest : public adstest::AdsTest {};

// The request counter tells a held load from a sent one: it stays at 0 for the two seconds before
// Initialize, then reaches exactly 1, so the held load goes out once and needs no second LoadAd
// call.
TEST_F(NetworkStartTest, LoadsBeforeInitialisationWaitForIt) {
  auto ad = InterstitialAd::Create("unit/x");
  ad->LoadAd({});
  RunSeconds(2);
  EXPECT_FALSE(ad->IsLoaded());
  EXPECT_EQ(network().loadRequests(AdKind::Interstitial), 0) << "held by the SDK, not sent";
  bool ready = false;
  MobileAds::Initialize([&] { ready = true; });
  // The callback must not run inside Initialize either; like a load's answer, it comes in a later
  // frame.
  EXPECT_FALSE(ready);
  ASSERT_TRUE(RunUntil([&] { return ad->IsLoaded(); }, 2));
  EXPECT_TRUE(ready);
  EXPECT_EQ(network().loadRequests(AdKind::Interstitial), 1);
}

TEST_F(NetworkTest, FillAndFailuresDecideEachLoad) {
  struct Case {
    const char* label;
    double fill, fail;
    std::string unit;
    bool loads;
    const char* message;
  };
  // Shares of 0 and 1 leave nothing to chance. The third case sets both fill and fail to 1, which
  // shows that a network failure wins over a fill; the last shows that an empty unit id fails even
  // when the settings would serve it.
  for (const Case& c : {Case{"fills", 1, 0, "unit/x", true, ""}, Case{"no fill", 0, 0, "unit/x", false, "No fill."},
                        Case{"network failure", 1, 1, "unit/x", false, "Network error"},
                        Case{"no unit id", 1, 0, "", false, "ad unit id is empty"}}) {
    SCOPED_TRACE(c.label);
    network().Set("all", "fill", c.fill, nullptr);
    network().Set("all", "fail", c.fail, nullptr);
    auto ad = InterstitialAd::Create(c.unit);
    std::vector<std::string> errors;
    int loaded = 0;
    ad->OnAdLoaded.Subscribe([&] { ++loaded; });
    ad->OnAdFailedToLoad.Subscribe([&](const AdError& e) { errors.push_back(e.message); });
    ad->LoadAd({});
    RunSeconds(0.5);
    // Counts both events together, so a load that answered twice, or with both a success and a
    // failure, is caught as well.
    EXPECT_EQ(loaded + int(errors.size()), 1) << "exactly one answer";
    EXPECT_EQ(ad->IsLoaded(), c.loads);
    if (!c.loads) {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
    }
  }
}

TEST_F(NetworkTest, TheSameSeedServesTheSameSession) {
  auto session = [&] {
    auto s = adstest::Reliable(0);
    s.of(AdKind::Banner).fill = 0.5;
    // Configure puts the generator and the creative rotation back to their start. Without that the
    // second session would carry on where the first one ended.
    network().Configure(s);
    std::string out;
    for (int i = 0; i < 40; ++i) {
      auto b = BannerView::Create("unit/b", AdSize::Banner(), AdPosition::Top);
      // Headlines read "Headline A" or "Headline B", and dropping the first nine characters leaves
      // the letter. Each banner adds one character, "-" for a failed load, so a session reads as a
      // string of 40.
      b->OnBannerAdLoaded.Subscribe([&] { out += b->creative()->headline.substr(9); });
      b->OnBannerAdLoadFailed.Subscribe([&](const AdError&) { out += "-"; });
      b->LoadAd({});
      // One frame is all a banner gets before Destroy, so its answer has to arrive within it.
      RunFrames(1);
      b->Destroy();
    }
    return out;
  };
  std::string first = session(), second = session();
  EXPECT_EQ(first, second);
  // These checks keep the comparison honest: two sessions without a failure, or with a single
  // creative, would match whatever the seed did. The fixed seed also means the result does not
  // vary between runs.
  EXPECT_NE(first.find('-'), std::string::npos) << first;
  EXPECT_NE(first.find('A'), std::string::npos) << "creatives rotate: " << first;
  EXPECT_NE(first.find('B'), std::string::npos) << first;
}

TEST_F(NetworkTest, SettingsFilesLayOverTheCurrentOnesOrSayWhyNot) {
  AdSettings s = adstest::Reliable();
  std::string error;
  // The file names only one field of one kind and the seed. Native latency and the two creatives
  // must come through unchanged, which shows that the settings are merged rather than replaced.
  ASSERT_TRUE(ApplyAdSettingsJson(R"({"kinds": {"native": {"fill": 0.25}}, "seed": 3})", s, &error)) << error;
  EXPECT_EQ(s.seed, 3u);
  EXPECT_DOUBLE_EQ(s.of(AdKind::Native).fill, 0.25);
  EXPECT_DOUBLE_EQ(s.of(AdKind::Native).latency, 0.1) << "what the file leaves out keeps its value";
  EXPECT_EQ(s.inventory.size(), 2u);

  struct Bad {
    const char* text;
    const char* says;
  };
  // Nested 30000 levels deep, far past the limit of 256. It has to be refused with a message
  // instead of being followed down until the stack runs out.
  const std::string deep = std::string(30000, '[') + std::string(30000, ']');
  std::string manyCreatives = R"({"inventory": [)";
  // One creative more than the limit of 64. Both long texts are named variables because the table
  // keeps bare pointers into them, which would dangle if they came from temporaries.
  for (int i = 0; i < 65; ++i) manyCreatives += std::string(i ? "," : "") + R"({"headline": "ad"})";
  manyCreatives += "]}";
  // One mistake per row. In the currency row the escape is decoded by the JSON reader, not by C++,
  // and gives three characters, U, a control character and D, so a check of length alone would let
  // it through.
  for (const Bad& b : {Bad{"{", "not valid JSON"}, Bad{deep.c_str(), "nested deeper than 256 levels"}, Bad{"[]", "JSON object"}, Bad{R"({"kinds": {"popup": {}}})", "unknown kind of ad 'popup'"},
                       Bad{R"({"kinds": {"banner": {"fill": 2}}})", "kinds.banner.fill must be a number from 0"},
                       Bad{R"({"kinds": {"banner": {"speed": 2}}})", "unknown setting 'speed'"},
                       Bad{R"({"inventory": []})", "at least one creative"},
                       Bad{R"({"inventory": [{"advertiser": "x"}]})", "inventory[0] needs a headline"},
                       Bad{R"({"inventory": [{"headline": "x", "color": "red"}]})", "#RRGGBB"},
                       Bad{R"({"seed": -1})", "seed"}, Bad{R"({"volume": 1})", "unknown setting 'volume'"},
                       Bad{R"({"currency": "U\u0001D"})", "currency must be a three-letter code"},
                       Bad{R"({"seed": 1, "seed": 2})", "\"seed\" is given twice"},
                       Bad{manyCreatives.c_str(), "inventory holds 65 creatives; at most 64"}}) {
    SCOPED_TRACE(b.text);
    AdSettings before = s;
    EXPECT_FALSE(ApplyAdSettingsJson(b.text, s, &error));
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
    EXPECT_EQ(s.seed, before.seed) << "nothing changes";
  }
  EXPECT_FALSE(network().LoadSettingsFile("/no/such/ads.json", &error));
  EXPECT_NE(error.find("cannot read /no/such/ads.json"), std::string::npos);
  // Set() refuses what the files refuse: an unknown kind, a share above 1 and an unknown setting.
  EXPECT_FALSE(network().Set("popup", "fill", 1, &error));
  EXPECT_FALSE(network().Set("banner", "fill", 1.5, &error));
  EXPECT_FALSE(network().Set("banner", "speed", 1, &error));
}

TEST_F(NetworkTest, AShowPresentsOnceRecordsAndClosesWithItsEvents) {
  auto ad = Loaded("unit/shown");
  std::vector<std::string> events;
  ad->OnAdPresented.Subscribe([&] { events.push_back("presented"); });
  ad->OnAdImpressionRecorded.Subscribe([&] { events.push_back("impression"); });
  ad->OnAdPaid.Subscribe([&](const AdValue& v) { events.push_back("paid " + v.currencyCode + " " + std::to_string(v.value)); });
  ad->OnAdClosed.Subscribe([&] { events.push_back("closed"); });
  ad->OnAdFailedToPresent.Subscribe([&](const AdError& e) { events.push_back("failed: " + e.message); });

  ad->Show();
  // Show() changes the state within the call, so the ad is on screen and used up at once, while
  // its events wait for the frame's end.
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(network().showingKind(), AdKind::Interstitial);
  EXPECT_FALSE(ad->IsLoaded()) << "an ad shows once";
  RunFrames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"presented", "impression", "paid USD 1000"}));

  auto other = Loaded();
  int otherFailed = 0;
  other->OnAdFailedToPresent.Subscribe([&](const AdError&) { ++otherFailed; });
  other->Show();
  RunFrames(1);
  EXPECT_EQ(otherFailed, 1) << "one full-screen ad at a time";
  // A show refused because another ad is up does not use the ad; it can be shown later. A show
  // that succeeds does use it, as the failure of the first ad's second Show() proves below.
  EXPECT_TRUE(other->IsLoaded());

  EXPECT_TRUE(network().Close());
  EXPECT_FALSE(network().Close()) << "nothing left to close";
  RunFrames(1);
  EXPECT_EQ(events.back(), "closed");
  ad->Show();
  RunFrames(1);
  EXPECT_EQ(events.back(), "failed: The ad is not ready to be shown.");
  // Show() was called three times, but the two refused calls leave no record.
  ASSERT_EQ(network().shows().size(), 1u);
  EXPECT_EQ(network().shows()[0].adUnitId, "unit/shown");
  EXPECT_GE(network().shows()[0].closedAt, network().shows()[0].shownAt);
}

// A long session shows ads for hours: the network remembers the latest shows only.
TEST_F(NetworkTest, TheRecordOfShowsKeepsOnlyTheLatest) {
  // Five shows too many, so unit/0 to unit/4 are dropped and the oldest record left is unit/5.
  const size_t shows = platform::kMaxAdShowRecords + 5;
  for (size_t i = 0; i < shows; ++i) {
    auto ad = Loaded("unit/" + std::to_string(i));
    ad->Show();
    ASSERT_TRUE(network().Close());
  }
  ASSERT_EQ(network().shows().size(), platform::kMaxAdShowRecords);
  EXPECT_EQ(network().shows().front().adUnitId, "unit/5");
  EXPECT_EQ(network().shows().back().adUnitId, "unit/" + std::to_string(shows - 1));
  // Dropping old records shifts the list. The close must still reach the record of the ad on
  // screen, not one found by an outdated position.
  EXPECT_GE(network().shows().back().closedAt, 0) << "the latest show is still the one closed";
}

TEST_F(NetworkTest, AnAdDroppedOnScreenStillClosesAndOneDroppedWhileLoadingNeverAnswers) {
  int closed = 0;
  {
    // The block's end drops the test's only pointer to an ad on screen. The network has to keep it
    // and its handlers alive, or the close event would never arrive; the counter lives outside the
    // block for the same reason.
    auto ad = Loaded();
    ad->OnAdClosed.Subscribe([&] { ++closed; });
    ad->Show();
  }
  RunFrames(2);
  ASSERT_TRUE(network().Close());
  RunFrames(1);
  EXPECT_EQ(closed, 1);

  int answers = 0;
  {
    // The opposite rule holds while loading: the network does not keep the ad alive, so dropping
    // it cancels the answer and leaves nothing loaded.
    auto loading = InterstitialAd::Create("unit/x");
    loading->OnAdLoaded.Subscribe([&] { ++answers; });
    loading->LoadAd({});
  }
  RunSeconds(1);
  EXPECT_EQ(answers, 0);
  EXPECT_FALSE(network().AnyLoaded(AdKind::Interstitial));
}

TEST_F(NetworkTest, ARewardComesOnlyWhenTheAdPlaysToItsEnd) {
  struct Case {
    const char* label;
    double watchSeconds;  // before the player closes it; <0: watched to the end at once
    bool rewarded;
  };
  // The countdown ends between the 2 s and the 5.1 s of the first two cases. In the third,
  // WatchToEnd() both grants the reward and closes the ad, so no Close() follows.
  for (Case c : {Case{"closed early", 2, false}, Case{"countdown ran out", 5.1, true}, Case{"watched to the end", -1, true}}) {
    SCOPED_TRACE(c.label);
    auto ad = RewardedAd::Create("unit/r");
    ad->LoadAd({});
    ASSERT_TRUE(RunUntil([&] { return ad->IsLoaded(); }));
    std::vector<std::string> events;
    ad->OnUserEarnedReward.Subscribe([&](const Reward&) { events.push_back("reward"); });
    ad->OnAdClosed.Subscribe([&] { events.push_back("closed"); });
    ad->Show();
    if (c.watchSeconds < 0) {
      ASSERT_TRUE(network().WatchToEnd());
    } else {
      RunSeconds(c.watchSeconds);
      ASSERT_TRUE(network().Close());
    }
    RunFrames(2);
    // The order matters as well as the content: the reward comes before the close, so a close
    // handler can already know whether it was earned.
    const std::vector<std::string> want = c.rewarded ? std::vector<std::string>{"reward", "closed"} : std::vector<std::string>{"closed"};
    EXPECT_EQ(events, want);
    EXPECT_EQ(network().shows().back().rewarded, c.rewarded);
  }
  EXPECT_FALSE(network().WatchToEnd()) << "no rewarded ad on screen";
}

TEST_F(NetworkTest, NativeLoadersAnswerOncePerLoadAndRegisterOnlyUiObjects) {
  auto loader = AdLoader::Builder("unit/n").ForNativeAd().Build();
  std::shared_ptr<NativeAd> got;
  int answers = 0;
  loader->OnNativeAdLoaded.Subscribe([&](std::shared_ptr<NativeAd> ad) {
    got = ad;
    ++answers;
  });
  loader->OnAdFailedToLoad.Subscribe([&](const AdError&) { ++answers; });
  loader->LoadAd({});
  loader->LoadAd({});  // replaces the first, still pending
  RunSeconds(0.5);
  EXPECT_EQ(answers, 1);
  ASSERT_NE(got, nullptr);
  // The answer is the second load's: the inventory's second creative.
  EXPECT_EQ(got->GetHeadlineText(), "Headline B");
  EXPECT_EQ(got->GetAdvertiserText(), "Advertiser B");
  EXPECT_EQ(got->GetCallToActionText(), "Open");
  ASSERT_NE(got->GetIconTexture(), nullptr);
  ASSERT_NE(got->GetAdChoicesLogoTexture(), nullptr);

  Object* plain = CreateObject("Plain");
  Object* label = CreateObject("Label");
  label->AddComponent<RectTransform>();
  // Null and an object without a RectTransform are both refused by the return value, and neither
  // counts as a native ad on show.
  EXPECT_FALSE(got->RegisterHeadlineTextGameObject(nullptr));
  EXPECT_FALSE(got->RegisterHeadlineTextGameObject(plain)) << "not a UI object";
  EXPECT_FALSE(network().Showing(AdKind::Native));
  EXPECT_TRUE(got->RegisterHeadlineTextGameObject(label));
  EXPECT_TRUE(network().Showing(AdKind::Native));
  // Whether a native ad is showing follows the registered object's active state, with no need to
  // register again.
  label->SetActive(false);
  EXPECT_FALSE(network().Showing(AdKind::Native));

  // Without ForNativeAd() the builder still returns a loader; the mistake comes out as a failed
  // load.
  auto unbuilt = AdLoader::Builder("unit/n").Build();
  std::string failure;
  unbuilt->OnAdFailedToLoad.Subscribe([&](const AdError& e) { failure = e.message; });
  unbuilt->LoadAd({});
  RunSeconds(0.5);
  EXPECT_FALSE(failure.empty()) << "a loader for no kind of ad fails, after the call";
}

TEST_F(NetworkTest, TheOverlayCoversTheScreenTakesTheCloseClickAndOutlivesASceneChange) {
  auto banner = BannerView::Create("unit/b", AdSize::Banner(), AdPosition::Top);
  banner->LoadAd({});
  RunSeconds(0.3);
  Object* overlay = Find(AdOverlay::kRootName);
  ASSERT_NE(overlay, nullptr);
  EXPECT_TRUE(overlay->FindChild("AdBanner")->activeInHierarchy());
  EXPECT_FALSE(overlay->FindChild("AdFullScreen")->activeSelf());

  auto ad = Loaded();
  int closed = 0;
  ad->OnAdClosed.Subscribe([&] { ++closed; });
  ad->Show();
  // The scene changes while the ad is up. The same object must be found afterwards, since a
  // rebuilt overlay would have lost the ad it was showing.
  SceneManager::LoadScene("Other");
  RunFrames(3);
  ASSERT_EQ(Find(AdOverlay::kRootName), overlay) << "the same overlay in the new scene";
  Object* full = overlay->FindChild("AdFullScreen");
  ASSERT_TRUE(full->activeInHierarchy());
  bool headlineDrawn = false;
  // Looks in the frame's draw commands, because an active object alone does not prove that
  // anything was drawn.
  for (auto& cmd : FrameDrawList().commands)
    if (cmd.kind == DrawCommand::Kind::Text && cmd.text == ad->creative()->headline) headlineDrawn = true;
  EXPECT_TRUE(headlineDrawn);

  // A click on the close button, through the pointer as a player makes it.
  Object* close = full->FindChild(AdOverlay::kCloseButtonName);
  Vec2 at = close->GetComponent<RectTransform>()->position();
  backend().PointerDown(at);
  // A frame runs between press and release so that the event system sees them as two steps of one
  // click.
  RunFrames(1);
  backend().PointerUp(at);
  RunFrames(2);
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(full->activeSelf());
  // Closing the full-screen ad must leave the banner beneath it alone; the banner goes only with
  // its own Destroy().
  EXPECT_TRUE(overlay->FindChild("AdBanner")->activeSelf());
  banner->Destroy();
  RunFrames(1);
  EXPECT_FALSE(overlay->FindChild("AdBanner")->activeSelf());
}

}  // namespace
