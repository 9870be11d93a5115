#pragma once
// Engine sound: a generated engine tone looped on the car's audio source, its pitch following
// the engine's rpm and its loudness the throttle. The switcher makes it quieter and duller
// while the chase camera sits in the car. Both switch themselves off on start on another
// player's copy of a car.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "platform/vehicle/InteriorSwitch.h"

namespace platform {

class VehicleController;

class EngineSound : public engine::Component {
 public:
  float idleVolume = 0.25f, fullVolume = 0.6f;
  float minPitch = 0.6f, maxPitch = 3.2f;  // at the controller's min and max rpm
  float interiorVolume = 0.55f;            // × while seen from inside
  bool interior = false;

  static void Describe(engine::Fields<EngineSound>& f);
  void OnStart() override;
  void OnFrame() override;

  engine::AudioSource* source() const { return source_.Get(); }
  // The looped tone every car shares: a rough four-cylinder hum at 1000 rpm.
  static std::shared_ptr<engine::AudioClip> EngineClip();

 private:
  engine::Ref<engine::AudioSource> source_;
};

class EngineSoundSwitcher : public engine::Component, public InteriorSwitch {
 public:
  static void Describe(engine::Fields<EngineSoundSwitcher>&) {}
  void OnStart() override;
  void Switch(bool interior) override;
};

}  // namespace platform
