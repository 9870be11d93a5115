/*
 * Keeps the record of plays and mixes the active voices into a device's buffer. Callers start,
 * change and stop voices by id, while the device thread pulls samples through Mix. One mutex
 * guards the voices, the record and the device format; volumes and pauses are atomics that can be
 * set without it. A voice is kept only if OpenDevice came before StartVoice, and CloseDevice drops
 * them all.
 */
#include "engine/audio/AudioOutput.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"

namespace engine {

namespace {
// At this size Record drops the oldest quarter, 1024 entries, in one go, so the costly erase at
// the front of the vector does not happen on every play.
constexpr size_t kRecordLimit = 4096;

struct AudioOutputService {
  std::shared_ptr<AudioOutput> output = std::make_shared<AudioOutput>();
  // The game's pause reaches the device thread through the output's own flag.
  AudioOutputService() {
    // Copies the current state first, because the subscription below reports only later changes.
    output->SetGamePaused(Application::isPaused());
    // The weak pointer keeps this callback from extending the output's life or touching it once it
    // is gone.
    Application::pauseChanged().Subscribe([out = std::weak_ptr<AudioOutput>(output)](bool paused) {
      if (auto o = out.lock()) o->SetGamePaused(paused);
    });
  }
};
}  // namespace

// The reference does not keep the output alive; code that may outlast the engine's service takes
// Shared instead.
AudioOutput& AudioOutput::Get() { return *Shared(); }

std::shared_ptr<AudioOutput> AudioOutput::Shared() { return Engine::Get().Service<AudioOutputService>().output; }

// Returns a copy, so the caller can read it without holding the lock.
std::vector<PlayRecord> AudioOutput::played() const {
  std::lock_guard lock(mutex_);
  return record_;
}

size_t AudioOutput::CountPlayed(const std::string& clipName) const {
  std::lock_guard lock(mutex_);
  return size_t(std::count_if(record_.begin(), record_.end(), [&](const PlayRecord& r) { return r.clip == clipName; }));
}

void AudioOutput::Record(PlayRecord r) {
  std::lock_guard lock(mutex_);
  if (record_.size() >= kRecordLimit) record_.erase(record_.begin(), record_.begin() + kRecordLimit / 4);
  record_.push_back(std::move(r));
}

void AudioOutput::ClearRecord() {
  std::lock_guard lock(mutex_);
  record_.clear();
}

uint64_t AudioOutput::StartVoice(std::shared_ptr<const AudioClip> clip, float volume, float pitch, bool loop,
                                 AudioGroup group) {
  std::lock_guard lock(mutex_);
  // An id is used up even when no voice is kept. The caller still gets a nonzero id, and stopping
  // or changing it later simply finds nothing.
  uint64_t id = nextId_++;
  // Empty clips are turned away here because Mix wraps by the frame count and reads at least one
  // frame.
  if (deviceRate_ > 0 && clip && clip->frames() > 0)
    voices_.push_back({id, std::move(clip), volume, pitch, loop, 0.0, group});
  return id;
}

void AudioOutput::StopVoice(uint64_t id) {
  std::lock_guard lock(mutex_);
  std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
}

void AudioOutput::SetVoice(uint64_t id, float volume, float pitch, bool loop) {
  std::lock_guard lock(mutex_);
  for (auto& v : voices_)
    if (v.id == id) {
      v.volume = volume;
      v.pitch = pitch;
      v.loop = loop;
    }
}

size_t AudioOutput::voiceCount() const {
  std::lock_guard lock(mutex_);
  return voices_.size();
}

void AudioOutput::OpenDevice(int sampleRate, int channels) {
  std::lock_guard lock(mutex_);
  // A rate of zero is what marks the device as closed.
  deviceRate_ = std::max(0, sampleRate);
  deviceChannels_ = std::max(1, channels);
}

void AudioOutput::CloseDevice() {
  std::lock_guard lock(mutex_);
  deviceRate_ = 0;
  voices_.clear();
}

bool AudioOutput::deviceOpen() const {
  std::lock_guard lock(mutex_);
  return deviceRate_ > 0;
}

void AudioOutput::Mix(float* out, int frames) {
  // Held for the whole mix, so a voice cannot vanish or change halfway through a buffer.
  std::lock_guard lock(mutex_);
  const int ch = std::max(1, deviceChannels_);
  // Cleared first because voices add into the buffer, and because the early return must leave
  // silence. Positions stand still during a pause, so sounds resume where they stopped.
  std::fill(out, out + size_t(frames) * ch, 0.0f);
  if (deviceRate_ <= 0 || paused_.load() || gamePaused_.load()) return;
  auto level = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); };
  const float master = level(volume_.load());
  const float groups[2] = {master * level(soundVolume_.load()), master * level(musicVolume_.load())};
  for (auto& v : voices_) {
    const AudioClip& c = *v.clip;
    const size_t n = c.frames();
    // Clip frames to advance per device frame: a 22050 Hz clip on a 44100 Hz device moves 0.5 at
    // pitch 1 and 1 at pitch 2. A negative pitch plays forwards.
    const double step = double(c.sampleRate) / double(deviceRate_) * std::abs(v.pitch);
    if (!std::isfinite(step)) {
      // A pitch that is not a number has no place in the clip: silent, and a one-shot ends.
      if (!v.loop) v.position = double(n);
      continue;
    }
    const float gain = level(v.volume) * groups[v.group == AudioGroup::Music ? 1 : 0];
    for (int f = 0; f < frames; ++f) {
      if (v.position >= double(n)) {
        if (!v.loop) break;
        // Keeps the fraction past the end, so with 100 frames 100.5 continues at 0.5 and the loop
        // stays in time.
        v.position = std::fmod(v.position, double(n));
      }
      // Linear interpolation between neighbouring frames.
      size_t i0 = size_t(v.position);
      // Position 2.25 blends frames 2 and 3 at 0.75 and 0.25. The last frame blends towards frame
      // 0 when looping, otherwise with itself.
      size_t i1 = i0 + 1 < n ? i0 + 1 : (v.loop ? 0 : i0);
      float t = float(v.position - double(i0));
      for (int k = 0; k < ch; ++k) {
        // A mono clip feeds every device channel. Otherwise surplus device channels repeat the
        // clip's last one, and surplus clip channels are not heard.
        int srcCh = c.channels == 1 ? 0 : std::min(k, c.channels - 1);
        float a = c.samples[i0 * c.channels + srcCh], b = c.samples[i1 * c.channels + srcCh];
        out[size_t(f) * ch + k] += (a + (b - a) * t) * gain;
      }
      v.position += step;
    }
  }
  // Ended voices go only after the loop, since erasing inside it would invalidate the iteration.
  std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.position >= double(v.clip->frames()); });
  // std::clamp passes NaN through (every comparison with it is false): a NaN is silence.
  for (int i = 0; i < frames * ch; ++i) out[i] = std::isnan(out[i]) ? 0.0f : std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace engine
