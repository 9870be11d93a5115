#pragma once
// A coin on the city's streets: it spins and bobs; the local player's car driving through it
// plays its sound and effects, pays its value into "money" and takes it away until the scene
// is loaded again.
#include <cstdint>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/physics/ContactListener.h"
#include "engine/render/ParticleSystem.h"

namespace game {

class MapCoin : public engine::Component, public engine::ContactListener {
 public:
  int32_t value = 0;
  std::shared_ptr<engine::AudioClip> sound;
  engine::Ref<engine::ParticleSystem> coins_particle;
  engine::Ref<engine::ParticleSystem> text_particle;
  float degreesPerSecond = 45;
  float amplitude = 0.5f;
  float frequency = 1;
  engine::Ref<engine::AudioSource> audioSource;
  engine::Vec3 posOffset{0, 0, 0};
  engine::Vec3 tempPos{0, 0, 0};

  void OnStart() override;
  void OnFrame() override;
  void OnTriggerEnter(engine::Collider& other) override;
  static void Describe(engine::Fields<MapCoin>& f);
};

}  // namespace game
