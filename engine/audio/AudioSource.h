#pragma once
// Audio sources play clips; the listener holds the global volume.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/audio/AudioClip.h"

namespace engine {

class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1;
  float pitch = 1;
  bool loop = false;
  bool playOnAwake = true;
  bool mute = false;
  bool music = false;  // plays at the player's music volume rather than the sound volume

  static void Describe(Fields<AudioSource>& f);
  void OnEnable() override;   // plays `clip` when playOnAwake
  void OnDisable() override;  // a disabled source falls silent
  void OnDestroy() override;
  void OnFrame() override;    // carries volume, pitch and loop changes to the playing voice

  // Plays `clip` from its start, replacing what this source played before (not one-shots).
  void Play();
  void Stop();  // the clip and every one-shot
  // Plays a clip once over whatever this source plays, at volume × volumeScale.
  void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1);
  // True while the clip or a one-shot is still sounding (by the real-time clock).
  bool isPlaying() const;
  float time() const;  // seconds into the clip

 private:
  struct Playing {
    uint64_t voice = 0;
    double startedAt = 0;  // real-time clock
    float length = 0;
    bool oneShot = false;
  };
  bool Finished(const Playing& p) const;
  float EffectiveVolume(float scale = 1) const;

  std::vector<Playing> playing_;
  float sentVolume_ = -1, sentPitch_ = -1;
  bool sentLoop_ = false;
};

// The listener's settings as call sites read and set them (AudioListener::volume = 0.5f,
// AudioListener::pause.load()): each goes to the current engine's output.
struct ListenerVolume {
  ListenerVolume& operator=(float v);
  float load() const;
  operator float() const { return load(); }
};
struct ListenerPause {
  ListenerPause& operator=(bool on);
  bool load() const;
  operator bool() const { return load(); }
};

// The ear of the scene. Its global volume scales every sound; pause silences all of them.
class AudioListener : public Component {
 public:
  static inline ListenerVolume volume;
  static inline ListenerPause pause;
};

}  // namespace engine
