#pragma once
// The ads suites stand on the whole game (GameTest) with the ad network set to known settings:
// every load fills, after `latency` seconds, and nothing fails unless a test says so.
#include <memory>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "game/ads/AdsManager.h"
#include "platform/ads/AdNetwork.h"
#include "tests/support/TestSupport.h"

namespace adstest {

inline platform::AdSettings Reliable(double latency = 0.1) {
  platform::AdSettings s;
  s.seed = 11;
  s.initLatency = 0.05;
  s.rewardSeconds = 5;
  for (auto& k : s.kinds) k = {1, 0, latency, 0, 1000};
  s.inventory = {{"Headline A", "Advertiser A", "Install", "Body A", {0.9f, 0.4f, 0.1f, 1}},
                 {"Headline B", "Advertiser B", "Open", "Body B", {0.1f, 0.5f, 0.9f, 1}}};
  return s;
}

class AdsTest : public testsupport::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    network().Configure(Reliable());
  }
  platform::AdNetwork& network() { return platform::AdNetwork::Instance(); }

  // An ad manager as the entry scene has it, in the current scene.
  game::AdsManager* MakeManager(const std::string& name = "AdsManager") {
    auto* m = engine::CreateObject(name)->AddComponent<game::AdsManager>();
    m->androidHighEcpmAdId = "unit/high";
    m->androidMediumEcpmAdId = "unit/medium";
    m->androidLowEcpmAdId = "unit/low";
    m->androidInterstitialSpecial = "unit/special";
    m->androidAdUnitIdBanner = "unit/banner";
    m->androidRewardedAdId = "unit/rewarded";
    m->androidNativeId = "unit/native";
    m->androidAppOpenId = "unit/appopen";
    return m;
  }
  // Returns from the background, as the window does on focus.
  void Resume() {
    engine::Application::SetPaused(true);
    engine::Application::SetPaused(false);
  }
  bool RunUntil(const std::function<bool()>& done, double maxSeconds = 10) { return runner().RunUntil(done, maxSeconds); }
};

}  // namespace adstest
