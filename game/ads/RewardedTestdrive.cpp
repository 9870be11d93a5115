/*
 * Offers a test drive in exchange for watching a rewarded ad. The state in adLoaded links the
 * parts: RefreshCheck turns fail into waiting and requests a load, the ad's events turn that into
 * loaded or fail, and a button press acts on whichever state it finds. Earning the reward stores
 * the garage's current car and starts the drive.
 */
#include "game/ads/RewardedTestdrive.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "game/ads/AdsManager.h"
#include "game/ads/TestDriveGarage.h"
#include "game/shell/ProfileKeys.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/SceneNames.h"

namespace game {

void RewardedTestdrive::Describe(engine::Fields<RewardedTestdrive>& f) {
  f.Field("watchAdButton", &RewardedTestdrive::watchAdButton)
      .Field("adNotAvailablePopup", &RewardedTestdrive::adNotAvailablePopup)
      .Field("garageCarController", &RewardedTestdrive::garageCarController)
      .Operation("RefreshCheck", &RewardedTestdrive::RefreshCheck)
      .Operation("RewardedAd_Start", &RewardedTestdrive::RewardedAd_Start);
}

void RewardedTestdrive::OnStart() {
  AdsManager* manager = AdsManager::instance();
  // Before the manager's InitAds there is no rewarded ad to listen to yet.
  if (manager && manager->rewardedAdTestDriveCar) {
    auto& ad = *manager->rewardedAdTestDriveCar;
    ad.OnUserEarnedReward.Subscribe(*this, [this](const platform::Reward&) { RewardedAd_OnUserEarnedReward(); });
    ad.OnAdLoaded.Subscribe(*this, [this] { RewardedAd_OnAdLoaded(); });
    ad.OnAdFailedToLoad.Subscribe(*this, [this](const platform::AdError&) { RewardedAd_OnAdFailedToLoad(); });
  }
  // Comes after the subscriptions, so the handlers are in place before this request can be
  // answered.
  RefreshCheck();
  if (watchAdButton) {
    engine::Ref<RewardedTestdrive> self(this);
    // The listener holds a Ref and tests it on each click, since the button may outlive this
    // component.
    watchAdButton->onClick.AddListener([self] {
      if (RewardedTestdrive* me = self.Get()) me->RewardedAd_Start();
    });
  }
}

void RewardedTestdrive::RefreshCheck() {
  // Only a failed state starts a load. Of two presses after a failure, the first requests an ad
  // and the second finds waiting, so no second request goes out.
  if (adLoaded != AdState::fail) return;
  adLoaded = AdState::waiting;
  if (AdsManager* manager = AdsManager::instance()) manager->RequestVideoAd();
}

void RewardedTestdrive::RewardedAd_Start() {
  switch (adLoaded) {
    case AdState::loaded:
      if (AdsManager* manager = AdsManager::instance()) manager->ShowRewardedTestDrive();
      break;
    // The player sees the popup now, and the retry gives a later press the chance to find an ad.
    case AdState::fail:
      if (auto* popup = adNotAvailablePopup.Get()) popup->SetActive(true);
      RefreshCheck();
      break;
    case AdState::waiting:
      if (auto* popup = adNotAvailablePopup.Get()) popup->SetActive(true);
      break;
  }
}

void RewardedTestdrive::RewardedAd_OnAdLoaded() { adLoaded = AdState::loaded; }
void RewardedTestdrive::RewardedAd_OnAdFailedToLoad() { adLoaded = AdState::fail; }

// Without a garage nothing is stored and no scene is loaded; the error names this object's path.
void RewardedTestdrive::RewardedAd_OnUserEarnedReward() {
  auto* garage = garageCarController ? garageCarController->GetComponent<TestDriveGarage>() : nullptr;
  if (!garage) {
    engine::Log::Error("RewardedTestdrive on '" + object().Path() + "': garageCarController names no garage");
    return;
  }
  // The car and the mode are set before the scene load is requested, so the choice is in place by
  // the time the drive begins.
  ProfileStore::WriteInt(keys::kTestDriveId, garage->CurrentCarId());
  garage->SetGameMode("single");
  garage->load_scene(scenes::kDriveCity);
}

}  // namespace game
