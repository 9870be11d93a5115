// WAV files, and the mixer playing what they hold. A file either decodes to samples in -1..1
// or is refused with a reason; the mix of its clip (at a volume and pitch taken from the last
// eight bytes, so that NaN and huge values come up too) stays in -1..1.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioOutput.h"

namespace {
float FloatAt(const uint8_t* p) {
  float f;
  std::memcpy(&f, p, 4);
  return f;
}
bool Playable(float s) { return s >= -1.0f && s <= 1.0f; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto clip = engine::AudioClip::FromWav(data, size, "fuzz", &error);
  if (!clip) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  for (float s : clip->samples)
    if (!Playable(s)) std::abort();
  float volume = 1, pitch = 1;
  if (size >= 20) {
    volume = FloatAt(data + size - 8);
    pitch = FloatAt(data + size - 4);
  }
  engine::AudioOutput out;  // its own: no engine runs here
  out.OpenDevice(44100, 2);
  uint64_t voice = out.StartVoice(clip, volume, pitch, (size & 1) != 0);
  float buf[2 * 256];
  for (int round = 0; round < 2; ++round) {
    out.Mix(buf, 256);
    for (float s : buf)
      if (!Playable(s)) std::abort();
  }
  out.StopVoice(voice);
  out.CloseDevice();
  return 0;
}
