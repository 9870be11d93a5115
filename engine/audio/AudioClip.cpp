/*
 * Turns WAV bytes into interleaved float samples and generates simple sounds. FromWavFile loads a
 * whole file and passes it to FromWav, which walks the chunks, noting the format and where the
 * sample data lies. It validates them only after the walk, then converts every sample through
 * Sample. Failures return null, with the reason passed out by Fail. Tone and Noise instead fill a
 * clip made by Blank.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "engine/core/Log.h"

namespace engine {

namespace {

// Built from single bytes, so the little-endian values read the same on any host and p needs no
// alignment. The caller must make sure the bytes exist.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// kExtensible only says that the real tag sits further into the chunk; FromWav replaces it before
// checking the format.
constexpr uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;

// Lets each check in FromWav bail out in one statement; error may be null when the caller does not
// want the reason.
std::shared_ptr<AudioClip> Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return nullptr;
}

// Samples play in -1..1; what does not fit is clamped, and what is not a number at all (NaN,
// infinities, or a double beyond the float range, which narrowing makes infinite) is silence.
float Playable(float f) { return std::isfinite(f) ? std::clamp(f, -1.0f, 1.0f) : 0.0f; }

// Relies on FromWav having checked format and bits: any float that is not 32-bit is read as
// 64-bit, and any integer width not listed is read as 32-bit.
float Sample(const uint8_t* p, uint16_t format, int bits) {
  if (format == kFloat) {
    if (bits == 32) {
      float f;
      // The integer settles the byte order, then memcpy reinterprets its bits without breaking the
      // aliasing rules.
      uint32_t u = U32(p);
      std::memcpy(&f, &u, 4);
      return Playable(f);
    }
    uint64_t u = uint64_t(U32(p)) | (uint64_t(U32(p + 4)) << 32);
    double d;
    std::memcpy(&d, &u, 8);
    // Out of the float range narrows to infinity; spare the conversion and drop it here.
    if (!(std::abs(d) <= double(std::numeric_limits<float>::max()))) return 0.0f;
    return Playable(float(d));
  }
  // Signed widths divide by their largest negative magnitude, so 16-bit -32768 becomes exactly -1
  // and 32767 just under 1.
  switch (bits) {
    case 8: return (float(p[0]) - 128.0f) / 128.0f;  // 8-bit WAV is unsigned
    case 16: return float(int16_t(U16(p))) / 32768.0f;
    case 24: {
      // The three bytes go into the top of the word so that shifting down by 8 extends the sign:
      // FF FF FF becomes 0xFFFFFF00, then -1.
      int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
      return float(v) / 8388608.0f;
    }
    default: return float(int32_t(U32(p))) / 2147483648.0f;
  }
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromWav(const uint8_t* data, size_t size, const std::string& name,
                                              std::string* error) {
  // The size test comes first because the comparisons read the first 12 bytes.
  if (!data || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return Fail(error, "not a RIFF WAVE file");
  // The RIFF size may overstate a truncated file; never read past what is there.
  size_t end = std::min(size, size_t(U32(data + 4)) + 8);
  uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
  uint32_t rate = 0;
  bool haveFormat = false;
  const uint8_t* pcm = nullptr;
  size_t pcmSize = 0;
  // A pass needs a whole 8-byte chunk header inside the limit, which also keeps end - bodyStart
  // from going below zero.
  for (size_t pos = 12; pos + 8 <= end;) {
    const uint8_t* chunk = data + pos;
    size_t chunkSize = U32(chunk + 4);
    size_t bodyStart = pos + 8;
    // A chunk claiming 1000 bytes with 600 left is treated as 600, so a cut-off recording still
    // plays.
    size_t available = std::min(chunkSize, end - bodyStart);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (available < 16) return Fail(error, "format chunk too short");
      const uint8_t* f = chunk + 8;
      format = U16(f);
      channels = U16(f + 2);
      rate = U32(f + 4);
      blockAlign = U16(f + 12);
      bits = U16(f + 14);
      if (format == kExtensible) {
        // The sub-format GUID fills bytes 24 to 39 of the chunk body.
        if (available < 40) return Fail(error, "extensible format chunk too short");
        format = U16(f + 24);  // the sub-format GUID starts with the plain format tag
      }
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // Points into the caller's buffer, so it is used only within this call. A later data chunk
      // replaces an earlier one.
      pcm = data + bodyStart;
      pcmSize = available;
    }
    // A chunk running past the end is the last one; stopping here also keeps the next position
    // from overflowing.
    if (chunkSize > end - bodyStart) break;
    // A 5-byte chunk with its body at 20 puts the next header at 26.
    pos = bodyStart + chunkSize + (chunkSize & 1);  // chunks are padded to even sizes
  }
  // Checked after the walk, so the format chunk may come before or after the data.
  if (!haveFormat) return Fail(error, "no format chunk");
  if (!pcm) return Fail(error, "no data chunk");
  if (format != kPcm && format != kFloat) return Fail(error, "compressed WAV (format " + std::to_string(format) + ")");
  if (channels < 1 || channels > 8) return Fail(error, "unsupported channel count " + std::to_string(channels));
  if (rate < 1 || rate > 384000) return Fail(error, "unsupported sample rate " + std::to_string(rate));
  bool bitsOk = format == kPcm ? (bits == 8 || bits == 16 || bits == 24 || bits == 32) : (bits == 32 || bits == 64);
  if (!bitsOk) return Fail(error, "unsupported sample size " + std::to_string(bits) + " bits");
  const size_t bytesPerSample = bits / 8;
  // 16-bit stereo must give 4 bytes a frame. The conversion below steps by bytesPerSample alone,
  // so padded layouts are refused.
  if (blockAlign != channels * bytesPerSample) return Fail(error, "inconsistent block alignment");

  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->sampleRate = int(rate);
  clip->channels = channels;
  // 10 bytes at 4 a frame give 2 frames. The divisor cannot be zero, since channels and bits have
  // been checked.
  const size_t frames = pcmSize / blockAlign;  // a trailing partial frame is dropped
  clip->samples.resize(frames * channels);
  for (size_t i = 0; i < clip->samples.size(); ++i)
    clip->samples[i] = Sample(pcm + i * bytesPerSample, format, bits);
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::FromWavFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Log::Error("Cannot open sound file " + path);
    return nullptr;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto slash = path.find_last_of('/');
  // The clip is named after the file without its folder or last extension: "sfx/door.open.wav"
  // becomes "door.open".
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string error;
  auto clip = FromWav(bytes.data(), bytes.size(), file.substr(0, file.find_last_of('.')), &error);
  if (!clip) Log::Error("Cannot read sound file " + path + ": " + error);
  return clip;
}

namespace {
// A silent clip of the given length, for the generators to fill.
std::shared_ptr<AudioClip> Blank(const std::string& name, float seconds, int sampleRate) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  // At least 1, because Tone divides by the rate.
  clip->sampleRate = std::max(1, sampleRate);
  // Half a second at 44100 gives 22050 samples. The clip stays mono, so samples and frames are the
  // same here, and a negative length gives an empty clip.
  clip->samples.resize(size_t(std::max(0.0f, seconds) * float(clip->sampleRate)));
  return clip;
}
}  // namespace

std::shared_ptr<AudioClip> AudioClip::Tone(const std::string& name, float frequency, float seconds, float amplitude,
                                           int sampleRate) {
  auto clip = Blank(name, seconds, sampleRate);
  const size_t n = clip->samples.size();
  // The phase is worked out from i each time instead of being summed up, so rounding errors do not
  // build up over a long tone.
  for (size_t i = 0; i < n; ++i)
    clip->samples[i] = amplitude * std::sin(6.28318531f * frequency * float(i) / float(clip->sampleRate));
  return clip;
}

std::shared_ptr<AudioClip> AudioClip::Noise(const std::string& name, float seconds, float amplitude, int sampleRate,
                                            uint32_t seed) {
  auto clip = Blank(name, seconds, sampleRate);
  const size_t n = clip->samples.size();
  // An xorshift generator started at zero would stay at zero, so that seed becomes 1. Equal seeds
  // give equal noise.
  uint32_t s = seed ? seed : 1;
  for (size_t i = 0; i < n; ++i) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // The top 24 bits fit a float exactly; divided by 2^23 they span 0 to just under 2, and
    // subtracting 1 centres them on zero.
    clip->samples[i] = amplitude * (float(s >> 8) / float(1u << 23) - 1.0f);
  }
  return clip;
}

}  // namespace engine
