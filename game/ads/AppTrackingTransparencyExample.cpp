/*
 * Waits two seconds in a sequence begun by OnStart, then starts the ad manager's loading.
 */
#include "game/ads/AppTrackingTransparencyExample.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "game/ads/AdsManager.h"

namespace game {

void AppTrackingTransparencyExample::OnStart() { StartSequence(InitAdsAfterDelay(2)); }

engine::Sequence AppTrackingTransparencyExample::InitAdsAfterDelay(float time) {
  co_await engine::WaitSeconds(time);
  // Looked up after the wait, so a manager that woke in the meantime is found too.
  if (AdsManager* manager = AdsManager::instance())
    manager->InitAds();
  else
    engine::Log::Error("AppTrackingTransparencyExample on '" + object().Path() + "': no ad manager to start");
}

}  // namespace game
