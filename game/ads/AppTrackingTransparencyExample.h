#pragma once
// Starts advertising: 2 s after its start it tells the ad manager to start the ad network and
// begin loading ads. It asks for no tracking consent of its own.
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/Sequence.h"

namespace game {

class AppTrackingTransparencyExample : public engine::Component {
 public:
  void OnAwake() override {}
  void OnStart() override;
  engine::Sequence InitAdsAfterDelay(float time);
};

}  // namespace game
