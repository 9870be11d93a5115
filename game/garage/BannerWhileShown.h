#pragma once
// The top banner ad on a screen that leaves the top edge's middle free: requested while this
// object is shown (when the ad manager is there), removed when it is hidden. The objects in
// `makeRoom` hide meanwhile, so the banner covers none of the top bar.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace game {

class BannerWhileShown : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Object>> makeRoom;

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(engine::Fields<BannerWhileShown>& f);

 private:
  bool requested_ = false;  // this screen asked for the banner in view now
};

}  // namespace game
