#pragma once
// Speed cameras: a sign in the world shows the speed to beat; the local car passing at that
// speed or faster earns money, a "+" amount pulses on the screen for four seconds and the
// shared camera level (one for every camera, kept in the profile) goes up.
#include <cstdint>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/Sequence.h"
#include "engine/physics/ContactListener.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"

namespace game {

class SpeedCamera : public engine::Component, public engine::ContactListener {
 public:
  int32_t SpeedToBeat = 0;
  engine::Ref<engine::WorldText> SpeedText;
  std::shared_ptr<engine::AudioClip> succesSound;
  engine::Ref<engine::Text> textCoins;
  float rotation = 0;
  bool stopFading = false;

  static int32_t SpeedFor(int32_t level) { return level * 10 + 100; }
  static int32_t RewardFor(int32_t level) { return level * 100 + 3000; }

  void OnStart() override;
  void OnPhysicsStep() override;
  void OnTriggerEnter(engine::Collider& other) override;

  static void Describe(engine::Fields<SpeedCamera>& f);

 private:
  void ShowSpeed();
  engine::Sequence RewardDisplay(float seconds);
  engine::Sequence Pulse(float rate);
};

}  // namespace game
