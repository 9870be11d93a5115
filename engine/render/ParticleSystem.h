#pragma once
// A simple particle emitter: particles leave the object's position in a cone around its forward
// axis, fly under gravity and fade out over their lifetime. Simulated in world space in its
// frame call (game time); drawn as small camera-facing quads.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace engine {

struct Particle {
  Vec3 position{0, 0, 0};
  Vec3 velocity{0, 0, 0};
  float age = 0;
  float lifetime = 1;
  float size = 0.1f;
  Color color = Color::White();
};

class ParticleSystem : public Component {
 public:
  float duration = 5;         // seconds of emission per cycle
  bool loop = true;
  bool playOnAwake = true;
  float startLifetime = 1;    // seconds
  float startSpeed = 5;       // units a second
  float startSize = 0.1f;     // quad edge in world units
  Color startColor = Color::White();
  // Designer bounds: a system holds at most kMaxParticleCount particles and emits at most
  // kMaxRateOverTime a second; a file asking for more is refused.
  static constexpr int kMaxParticleCount = 10000;
  static constexpr float kMaxRateOverTime = 10000;
  float rateOverTime = 10;    // particles a second while emitting
  int burstCount = 0;         // particles emitted at once on Play
  int maxParticles = 1000;
  float gravityModifier = 0;  // times 9.81 units/s² downwards
  float coneAngle = 25;       // half-angle of the emission cone, degrees
  uint32_t seed = 1;

  static void Describe(Fields<ParticleSystem>& f);
  void OnAwake() override;
  void OnFrame() override;

  // Starts a cycle (with its burst); no effect while the system is still emitting.
  void Play();
  // Stops emitting; particles already out live their life.
  void Stop();
  void Clear() { particles_.clear(); }
  void Emit(int count);
  // Advances the simulation (the frame call does this with the frame's game time).
  void Simulate(float dt);

  // Emitting, or a non-looping cycle whose last particles are still alive.
  bool isPlaying() const { return playing_; }
  bool isEmitting() const { return emitting_; }
  int particleCount() const { return int(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  float time() const { return time_; }  // seconds into the current cycle

 private:
  float Random01();

  std::vector<Particle> particles_;
  bool playing_ = false;
  bool emitting_ = false;
  float time_ = 0;
  float emitDebt_ = 0;  // fractional particles owed by the rate
  uint32_t rng_ = 1;
};

}  // namespace engine
