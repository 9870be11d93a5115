/*
 * Registers the four advertising components with the engine, each under its class name as text;
 * renaming a class leaves that text as it is.
 */
#include "game/ads/Register.h"

#include "engine/core/Reflect.h"
#include "game/ads/AdsManager.h"
#include "game/ads/AppTrackingTransparencyExample.h"
#include "game/ads/NativeAdLoading.h"
#include "game/ads/RewardedTestdrive.h"

namespace game {
void RegisterAds() {
  using engine::RegisterComponent;
  RegisterComponent<AdsManager>("AdsManager");
  RegisterComponent<NativeAdLoading>("NativeAdLoading");
  RegisterComponent<RewardedTestdrive>("RewardedTestdrive");
  RegisterComponent<AppTrackingTransparencyExample>("AppTrackingTransparencyExample");
}
}  // namespace game
