/*
 * Ties a top banner ad to this object being shown; requested_ carries over from OnEnable to
 * OnDisable, so that a banner asked for elsewhere is left up.
 */
#include "game/garage/BannerWhileShown.h"

#include "engine/core/Object.h"
#include "game/ads/AdsManager.h"

namespace game {

void BannerWhileShown::Describe(engine::Fields<BannerWhileShown>& f) { f.Field("makeRoom", &BannerWhileShown::makeRoom); }

void BannerWhileShown::OnEnable() {
  AdsManager* ads = AdsManager::instance();
  if (!ads) return;
  for (auto& o : makeRoom)
    if (o) o->SetActive(false);
  requested_ = !ads->isBannerInView;  // a banner already up (asked by someone else) stays theirs
  if (requested_) ads->RequestBannerTop();
}

void BannerWhileShown::OnDisable() {
  // The listed objects may have been destroyed before this one is hidden.
  for (auto& o : makeRoom)
    if (o && o->IsAlive()) o->SetActive(true);
  AdsManager* ads = AdsManager::instance();
  if (requested_ && ads && ads->isBannerInView) ads->DestroyBannerTop();
  requested_ = false;
}

}  // namespace game
