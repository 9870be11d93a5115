/*
 * Plays an object's clip through AudioOutput and keeps its own list of running sounds, timed by
 * the real-time clock, so isPlaying and time also work without a device. Play runs one main sound
 * and replaces the previous one, while PlayOneShot layers sounds over it. OnFrame drops what has
 * finished and passes changes of volume, pitch or loop to the main voice. Disabling or destroying
 * the component stops everything.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioOutput.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"

namespace engine {

void AudioSource::Describe(Fields<AudioSource>& f) {
  f.Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("pitch", &AudioSource::pitch)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake)
      .Field("mute", &AudioSource::mute)
      .Field("music", &AudioSource::music)
      .ReadOnly("isPlaying", &AudioSource::isPlaying)
      .ReadOnly("time", &AudioSource::time)
      .Operation("Play", &AudioSource::Play)
      .Operation("Stop", &AudioSource::Stop);
}

// Holds no value itself: assignments and reads go to the current engine's output, so the setting
// covers every source.
ListenerVolume& ListenerVolume::operator=(float v) {
  AudioOutput::Get().SetVolume(v);
  return *this;
}
float ListenerVolume::load() const { return AudioOutput::Get().volume(); }
ListenerPause& ListenerPause::operator=(bool on) {
  AudioOutput::Get().SetPaused(on);
  return *this;
}
bool ListenerPause::load() const { return AudioOutput::Get().paused(); }

// Runs on every enable, so switching the component off and on starts the clip again from the
// beginning.
void AudioSource::OnEnable() {
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

// Clamped after scaling: a volume of 0.8 with a scale of 2 gives 1, not 1.6.
float AudioSource::EffectiveVolume(float scale) const {
  return mute ? 0.0f : std::clamp(volume * scale, 0.0f, 1.0f);
}

void AudioSource::Play() {
  auto& out = AudioOutput::Get();
  // Ends the previous main sound but lets one-shots ring on. It comes before the clip check, so
  // Play with no clip just stops the main sound.
  std::erase_if(playing_, [&](const Playing& p) {
    if (p.oneShot) return false;
    out.StopVoice(p.voice);
    return true;
  });
  if (!clip) return;
  Playing p;
  p.voice = out.StartVoice(clip, EffectiveVolume(), pitch, loop, music ? AudioGroup::Music : AudioGroup::Sound);
  p.startedAt = Time::realtimeSinceStartup();
  p.length = clip->length();
  playing_.push_back(p);
  // Remembers what the voice was started with, so OnFrame calls the output only after a change.
  sentVolume_ = volume;
  sentPitch_ = pitch;
  sentLoop_ = loop;
  // The record takes the volume as set, before muting and clamping.
  out.Record({clip->name, Time::time(), volume, pitch, loop, false, object().Path()});
}

void AudioSource::Stop() {
  auto& out = AudioOutput::Get();
  for (auto& p : playing_) out.StopVoice(p.voice);
  playing_.clear();
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
  if (!oneShot) return;
  auto& out = AudioOutput::Get();
  // Clears ended one-shots here too, so that many calls within one frame do not pile up entries.
  std::erase_if(playing_, [&](const Playing& p) { return p.oneShot && Finished(p); });
  Playing p;
  p.voice = out.StartVoice(oneShot, EffectiveVolume(volumeScale), pitch, false, music ? AudioGroup::Music : AudioGroup::Sound);
  p.startedAt = Time::realtimeSinceStartup();
  p.length = oneShot->length();
  p.oneShot = true;
  playing_.push_back(p);
  out.Record({oneShot->name, Time::time(), volume * volumeScale, pitch, false, true, object().Path()});
}

// Judged by the clock, not by the mixer: a 2 second clip at pitch 2 ends after 1 second. The whole
// elapsed time is scaled by the current pitch. Looping holds only the main sound open.
bool AudioSource::Finished(const Playing& p) const {
  if (!p.oneShot && loop) return false;
  double elapsed = (Time::realtimeSinceStartup() - p.startedAt) * std::abs(pitch);
  return elapsed >= p.length;
}

bool AudioSource::isPlaying() const {
  return std::any_of(playing_.begin(), playing_.end(), [&](const Playing& p) { return !Finished(p); });
}

float AudioSource::time() const {
  // Play leaves at most one entry that is not a one-shot, so the first one found is the main
  // sound.
  for (const auto& p : playing_) {
    if (p.oneShot) continue;
    double t = (Time::realtimeSinceStartup() - p.startedAt) * std::abs(pitch);
    // The length test avoids a remainder by zero, which would give NaN.
    if (loop && p.length > 0) return float(std::fmod(t, double(p.length)));
    return float(std::min(t, double(p.length)));
  }
  return 0;
}

void AudioSource::OnFrame() {
  if (playing_.empty()) return;
  auto& out = AudioOutput::Get();
  std::erase_if(playing_, [&](const Playing& p) {
    if (!Finished(p)) return false;
    out.StopVoice(p.voice);
    return true;
  });
  if (volume == sentVolume_ && pitch == sentPitch_ && loop == sentLoop_) return;
  for (auto& p : playing_) {
    // One-shots keep the volume and pitch their voice was started with.
    if (p.oneShot) continue;
    out.SetVoice(p.voice, EffectiveVolume(), pitch, loop);
  }
  sentVolume_ = volume;
  sentPitch_ = pitch;
  sentLoop_ = loop;
}

}  // namespace engine
