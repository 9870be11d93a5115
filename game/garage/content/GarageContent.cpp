#include "game/garage/content/GarageContent.h"

#include <cmath>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/core/Resources.h"
#include "engine/render/Texture.h"
#include "game/garage/content/GarageParts.h"

namespace game::content {
namespace {

using engine::Color;

Color Hue(float h) {  // h in 0..1
  const float x = h * 6.0f;
  const float r = std::clamp(std::abs(x - 3.0f) - 1.0f, 0.0f, 1.0f);
  const float g = std::clamp(2.0f - std::abs(x - 2.0f), 0.0f, 1.0f);
  const float b = std::clamp(2.0f - std::abs(x - 4.0f), 0.0f, 1.0f);
  return {r, g, b, 1};
}

std::shared_ptr<engine::Texture> DrawColorField(int size) {
  return parts::Picture("ColorField", size, size, [&](engine::Texture& tex) {
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x)
        tex.SetPixel(x, y, ColorFieldAt((float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size)));
  });
}

// A calm loop for the showroom: four soft chords with a slow arpeggio over them. Every
// frequency is a whole number of cycles over the loop, so it repeats without a click.
std::shared_ptr<engine::AudioClip> ComposeGarageMusic() {
  constexpr int kRate = 22050;
  constexpr float kChord = 4.0f, kLoop = 16.0f, kTwoPi = 6.2831853f;
  // A minor, F major, C major, G major, as semitones above A2 (110 Hz).
  const int chords[4][4] = {{0, 12, 15, 19}, {-4, 8, 12, 15}, {3, 10, 15, 19}, {-2, 10, 14, 17}};
  auto freq = [&](int semis) {
    float f = 110.0f * std::pow(2.0f, float(semis) / 12.0f);
    return std::round(f * kLoop) / kLoop;
  };
  auto clip = std::make_shared<engine::AudioClip>();
  clip->name = "GarageMusic";
  clip->sampleRate = kRate;
  clip->channels = 1;
  const int frames = int(kLoop * kRate);
  clip->samples.resize(size_t(frames));
  for (int i = 0; i < frames; ++i) {
    const float t = float(i) / float(kRate);
    const int c = int(t / kChord) % 4;
    const float into = std::fmod(t, kChord);
    // Cross-fade from the previous chord over the first second.
    const float w = into < 1.0f ? 0.5f - 0.5f * std::cos(into * 3.14159265f) : 1.0f;
    float pad = 0;
    for (int k = 0; k < 2; ++k) {
      const int chord = k == 0 ? c : (c + 3) % 4;
      const float gain = k == 0 ? w : 1.0f - w;
      if (gain <= 0) continue;
      for (int n = 0; n < 4; ++n) {
        const float f = freq(chords[chord][n]);
        pad += gain * (std::sin(kTwoPi * f * t) + 0.25f * std::sin(kTwoPi * 2 * f * t)) * (n == 0 ? 0.9f : 0.45f);
      }
    }
    pad *= 0.06f * (0.85f + 0.15f * std::sin(kTwoPi * 0.25f * t));
    // Arpeggio: a soft pluck every half second on the chord's upper notes, an octave up.
    const float step = 0.5f;
    const float since = std::fmod(t, step);
    const int note = int(t / step) % 4;
    const float f = freq(chords[c][1 + note % 3] + 12);
    const float env = std::exp(-5.0f * since) * (1.0f - since / step) * std::min(1.0f, since * 200.0f);
    const float pluck = 0.09f * env * std::sin(kTwoPi * f * t);
    clip->samples[size_t(i)] = std::clamp(pad + pluck, -1.0f, 1.0f);
  }
  return clip;
}

}  // namespace

Color ColorFieldAt(float u, float v) {
  u = std::clamp(u, 0.0f, 1.0f), v = std::clamp(v, 0.0f, 1.0f);
  // The right-most strip holds the greys.
  if (u > 11.0f / 12.0f) return {v, v, v, 1};
  Color h = Hue(u * 12.0f / 11.0f);
  if (v >= 0.5f) {
    const float s = (1.0f - v) * 2.0f;  // towards white at the top
    return {1 - s + s * h.r, 1 - s + s * h.g, 1 - s + s * h.b, 1};
  }
  const float k = v * 2.0f;  // towards black at the bottom
  return {h.r * k, h.g * k, h.b * k, 1};
}

void RegisterGarageContent() {
  detail::RegisterCars();
  detail::RegisterWheels();
  detail::RegisterShowroom();
  detail::RegisterUiSprites();
  engine::Resources::Register<engine::Texture>("textures/ColorField", DrawColorField(256));
  engine::Resources::Register<engine::AudioClip>("sounds/GarageMusic", parts::Sound("GarageMusic", ComposeGarageMusic));
}

}  // namespace game::content
