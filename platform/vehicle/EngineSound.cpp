/*
 * Synthesises a looping engine tone and bends it to the car's state. OnStart attaches the clip to
 * an audio source and starts it, and OnFrame then sets pitch from rpm and volume from the pedals
 * and rpm. The switcher receives the camera's interior notice and sets a flag on the EngineSound
 * components, which OnFrame reads as a volume factor.
 */
#include "platform/vehicle/EngineSound.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GeneratedContent.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/VehicleSettings.h"

namespace platform {

void EngineSound::Describe(engine::Fields<EngineSound>& f) {
  f.Field("idleVolume", &EngineSound::idleVolume)
      .Field("fullVolume", &EngineSound::fullVolume)
      .Field("minPitch", &EngineSound::minPitch)
      .Field("maxPitch", &EngineSound::maxPitch)
      .Field("interiorVolume", &EngineSound::interiorVolume)
      .Field("interior", &EngineSound::interior);
}

std::shared_ptr<engine::AudioClip> EngineSound::EngineClip() {
  // Made once a run, kept with the run's generated content; each caller gets its own copy.
  auto made = engine::Engine::Get().Service<engine::GeneratedContent>().Get<engine::AudioClip>("sounds/Engine", [] {
    // Firing pulses of a four-cylinder at 1000 rpm (33.3 Hz) with their harmonics; a whole
    // number of cycles so the loop has no seam.
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = "Engine";
    clip->sampleRate = 22050;
    clip->channels = 1;
    const float f0 = 100.0f / 3.0f;
    // Multiplying before dividing keeps this exact in integers: 13230 frames. The tones at two and
    // three times f0 also fit whole cycles, 40 and 60, so changing the length or f0 can bring back
    // a click at the loop point.
    const int frames = 22050 * 3 / 5;  // 0.6 s: 20 cycles
    clip->samples.resize(size_t(frames));
    uint32_t noise = 12345;
    for (int i = 0; i < frames; ++i) {
      float t = float(i) / 22050.0f;
      float phase = std::fmod(t * f0, 1.0f);
      float pulse = std::exp(-phase * 7.0f) * 2 - 0.57f;  // a sharp push each firing
      float body = 0.5f * std::sin(2 * 3.14159265f * f0 * 2 * t) + 0.25f * std::sin(2 * 3.14159265f * f0 * 3 * t);
      // A fixed seed and wrapping unsigned arithmetic give the same hiss on each run. The top 23
      // bits are scaled to between -0.075 and 0.075.
      noise = noise * 1664525u + 1013904223u;
      float hiss = (float(noise >> 9) / float(1u << 23) - 0.5f) * 0.15f;
      clip->samples[size_t(i)] = std::clamp(0.35f * pulse + 0.3f * body + hiss, -1.0f, 1.0f);
    }
    return std::shared_ptr<const engine::AudioClip>(clip);
  });
  return std::make_shared<engine::AudioClip>(*made);
}

void EngineSound::OnStart() {
  // On a remote copy source_ stays empty, so source() returns null there.
  if (VehicleSettings::Get().IsRemoteCopy(object())) {
    SetEnabled(false);
    return;
  }
  auto* s = object().GetComponent<engine::AudioSource>();
  if (!s) {
    s = object().AddComponent<engine::AudioSource>();
    s->playOnAwake = false;
  }
  source_ = s;
  s->clip = EngineClip();
  s->loop = true;
  s->volume = idleVolume;
  s->pitch = minPitch;
  s->Play();
}

void EngineSound::OnFrame() {
  engine::AudioSource* s = source_.Get();
  auto* c = object().GetComponent<VehicleController>();
  if (!s || !c) return;
  if (!c->engineRunning) {
    // The loop is muted, not stopped, so sound returns as soon as the engine runs again without
    // another Play.
    s->volume = 0;
    return;
  }
  float span = std::max(1.0f, c->maxEngineRPM - c->minEngineRPM);
  // Over-revving up to 1.2 is let through, so the pitch can rise past maxPitch: 0.6 + 2.6 * 1.2 =
  // 3.72.
  float r = std::clamp((c->engineRPM - c->minEngineRPM) / span, 0.0f, 1.2f);
  // When the direction isn't forward, the brake input is taken as the throttle.
  float throttle = c->direction == 1 ? c->gasInput : c->brakeInput;
  s->pitch = minPitch + (maxPitch - minPitch) * r;
  // Half the rev share sets a floor, so a car coasting at high rpm stays audible: at r = 1 with no
  // throttle the volume is 0.425, or about 0.23 from inside.
  s->volume = (idleVolume + (fullVolume - idleVolume) * std::max(throttle, r * 0.5f)) * (interior ? interiorVolume : 1.0f);
}

void EngineSoundSwitcher::OnStart() {
  if (VehicleSettings::Get().IsRemoteCopy(object())) SetEnabled(false);
}

void EngineSoundSwitcher::Switch(bool interior) {
  // The camera calls this through the interface whether or not the component is enabled, so the
  // check is what keeps a remote copy's switcher inactive.
  if (!isActiveAndEnabled()) return;
  for (auto* s : object().GetComponents<EngineSound>()) s->interior = interior;
}

}  // namespace platform
