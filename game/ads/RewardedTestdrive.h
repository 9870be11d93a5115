#pragma once
// The garage's test drive: a button plays the rewarded ad, and once the player has earned the
// reward the car the garage shows becomes a one-visit test drive of the city.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Button.h"

namespace game {

enum class AdState : int32_t { loaded = 0, fail = 1, waiting = 2 };

class RewardedTestdrive : public engine::Component {
 public:
  engine::Ref<engine::Button> watchAdButton;
  engine::Ref<engine::Object> adNotAvailablePopup;  // shown when no ad is ready
  // The object of the garage's controller (a TestDriveGarage): its shown car is test-driven.
  engine::Ref<engine::Object> garageCarController;
  AdState adLoaded = AdState::fail;

  void RefreshCheck();
  void RewardedAd_Start();
  void RewardedAd_OnAdLoaded();
  void RewardedAd_OnAdFailedToLoad();
  void RewardedAd_OnUserEarnedReward();

  void OnStart() override;

  static void Describe(engine::Fields<RewardedTestdrive>& f);
};

}  // namespace game
