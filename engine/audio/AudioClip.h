#pragma once
// Sound data: interleaved float samples at a sample rate, read from WAV files (RIFF PCM, parsed
// here so that headless runs need no audio library) or generated (tones, noise).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
 public:
  std::string name;
  int sampleRate = 44100;
  int channels = 1;
  std::vector<float> samples;  // interleaved, -1..1

  size_t frames() const { return channels > 0 ? samples.size() / size_t(channels) : 0; }
  float length() const { return sampleRate > 0 ? float(frames()) / float(sampleRate) : 0.0f; }

  // WAV in memory: integer PCM of 8, 16, 24 or 32 bits, or 32/64-bit float, plain or in the
  // extensible layout. Null with the reason in *error when the data is not such a file.
  static std::shared_ptr<AudioClip> FromWav(const uint8_t* data, size_t size, const std::string& name,
                                            std::string* error = nullptr);
  // A WAV file; null (with an error line in the log) when it cannot be read.
  static std::shared_ptr<AudioClip> FromWavFile(const std::string& path);

  // A sine tone and white noise, for placeholders and tests.
  static std::shared_ptr<AudioClip> Tone(const std::string& name, float frequency, float seconds,
                                         float amplitude = 0.5f, int sampleRate = 44100);
  static std::shared_ptr<AudioClip> Noise(const std::string& name, float seconds, float amplitude = 0.5f,
                                          int sampleRate = 44100, uint32_t seed = 1);
};

}  // namespace engine
