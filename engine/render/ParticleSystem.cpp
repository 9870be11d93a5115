/*
 * Emits, moves and fades particles on the CPU. Play starts a cycle and its burst, and each frame
 * Simulate first ages and removes the existing particles, then turns elapsed time into new ones
 * through Emit. Two flags carry the state: emitting_ means the cycle still produces particles,
 * while playing_ can outlast it until the last particle dies. All randomness comes from rng_, so
 * the same seed and the same sequence of calls give the same directions.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/core/Time.h"

namespace engine {

void ParticleSystem::Describe(Fields<ParticleSystem>& f) {
  f.Field("duration", &ParticleSystem::duration)
      .Field("loop", &ParticleSystem::loop)
      .Field("playOnAwake", &ParticleSystem::playOnAwake)
      .Field("startLifetime", &ParticleSystem::startLifetime)
      .Field("startSpeed", &ParticleSystem::startSpeed)
      .Field("startSize", &ParticleSystem::startSize)
      .Field("startColor", &ParticleSystem::startColor)
      .FieldInRange("rateOverTime", &ParticleSystem::rateOverTime, 0.0f, kMaxRateOverTime)
      .FieldInRange("burstCount", &ParticleSystem::burstCount, 0, kMaxParticleCount)
      .FieldInRange("maxParticles", &ParticleSystem::maxParticles, 0, kMaxParticleCount)
      .Field("gravityModifier", &ParticleSystem::gravityModifier)
      .Field("coneAngle", &ParticleSystem::coneAngle)
      .Field("seed", &ParticleSystem::seed)
      .ReadOnly("isPlaying", &ParticleSystem::isPlaying)
      .ReadOnly("particleCount", &ParticleSystem::particleCount)
      .ReadOnly("time", &ParticleSystem::time)
      .Operation("Play", &ParticleSystem::Play)
      .Operation("Stop", &ParticleSystem::Stop);
}

void ParticleSystem::OnAwake() {
  // Zero is replaced because xorshift maps zero to zero and would never leave it.
  rng_ = seed ? seed : 1;
  if (playOnAwake) Play();
}

void ParticleSystem::OnFrame() { Simulate(Time::deltaTime()); }

void ParticleSystem::Play() {
  if (emitting_) return;  // already running its cycle
  playing_ = emitting_ = true;
  time_ = 0;
  emitDebt_ = 0;
  Emit(burstCount);
}

// Only the flags change: Simulate still moves and ages the particles that are out, though
// isPlaying() is false at once.
void ParticleSystem::Stop() { playing_ = emitting_ = false; }

float ParticleSystem::Random01() {
  // xorshift32: cheap, and the same sequence for the same seed.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result is at least 0 and stays below 1.
  return float(rng_ >> 8) / float(1u << 24);
}

void ParticleSystem::Emit(int count) {
  count = std::min(count, kMaxParticleCount);
  if (count <= 0) return;
  const Vec3 origin = transform().position();
  const Quat rot = transform().rotation();
  const float maxAngle = glm::radians(std::clamp(coneAngle, 0.0f, 180.0f));
  for (int i = 0; i < count && int(particles_.size()) < maxParticles; ++i) {
    // A direction within the cone around local +z, turned into the world.
    float cosTheta = 1 - Random01() * (1 - std::cos(maxAngle));
    // Clamped because rounding could make the difference slightly negative, and its square root
    // NaN.
    float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
    float phi = Random01() * 6.2831853f;
    Vec3 local{sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
    Particle p;
    p.position = origin;
    p.velocity = (rot * local) * startSpeed;
    // The floor keeps the fade's division by lifetime in Simulate away from zero.
    p.lifetime = std::max(startLifetime, 1e-3f);
    p.size = startSize;
    p.color = startColor;
    particles_.push_back(p);
  }
}

void ParticleSystem::Simulate(float dt) {
  if (dt < 0) return;
  const Vec3 gravity{0, -9.81f * gravityModifier, 0};
  for (auto& p : particles_) {
    p.age += dt;
    p.velocity += gravity * dt;
    p.position += p.velocity * dt;
    p.color.a = startColor.a * std::max(0.0f, 1 - p.age / p.lifetime);
  }
  // Expired particles go before emission, so their room under maxParticles can be refilled in the
  // same step.
  std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

  if (emitting_) {
    float step = dt;
    // A one-shot cycle emits only for the time it has left: with duration 5, time_ 4.9 and dt 0.3,
    // step is 0.1.
    if (!loop) step = std::min(dt, std::max(0.0f, duration - time_));
    time_ += dt;
    // Kept within the bounds even when code sets the fields, so the count below stays an int.
    emitDebt_ += std::min(std::max(0.0f, rateOverTime), kMaxRateOverTime) * step;
    emitDebt_ = std::min(emitDebt_, float(kMaxParticleCount));
    // Whole particles are emitted and the fraction is carried over: at 10 a second, a 0.25 s step
    // from zero owes 2.5, emits 2 and keeps 0.5.
    int n = int(emitDebt_);
    emitDebt_ -= float(n);
    Emit(n);
    if (time_ >= duration) {
      if (loop && duration > 0) {
        // The overshoot carries into the next cycle. A step spanning several cycles still gives
        // one burst.
        time_ = std::fmod(time_, duration);
        Emit(burstCount);
      } else {
        emitting_ = false;
      }
    }
  }
  if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

}  // namespace engine
