#pragma once
// Where sound goes. Every play is written to a record (clip, time, volume) that tests and
// headless runs read; when a backend has opened a sound device, the playing voices are also
// mixed into it from the device's own thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class AudioClip;

// What a sound is, for the player's two volume settings: music, or every other sound.
enum class AudioGroup { Sound, Music };

struct PlayRecord {
  std::string clip;     // the clip's name
  double time = 0;      // game time of the play
  float volume = 1;     // the source's volume (times the one-shot scale)
  float pitch = 1;
  bool loop = false;
  bool oneShot = false;
  std::string source;   // the path of the playing object
};

// The current engine's output (an engine service): a new engine starts with an empty record,
// volume 1 and no pause.
class AudioOutput {
 public:
  static AudioOutput& Get();
  // The same output, shared: a backend's device thread holds it while the device is open, so
  // the mixer never reaches through the engine and may outlive its services.
  static std::shared_ptr<AudioOutput> Shared();

  // The listener: the volume scaling every sound (0..1; not a number is silence) and the pause
  // that silences all of them. Read by the device thread, so atomic.
  void SetVolume(float v) { volume_.store(v); }
  float volume() const { return volume_.load(); }
  void SetPaused(bool on) { paused_.store(on); }
  bool paused() const { return paused_.load(); }
  // The player's volume of a group (0..1; not a number is silence), on top of the listener's.
  void SetGroupVolume(AudioGroup g, float v) { (g == AudioGroup::Music ? musicVolume_ : soundVolume_).store(v); }
  float groupVolume(AudioGroup g) const { return (g == AudioGroup::Music ? musicVolume_ : soundVolume_).load(); }
  // The game's pause (Application::SetPaused) silences everything too, apart from the
  // listener's own pause that game code sets.
  void SetGamePaused(bool on) { gamePaused_.store(on); }
  bool gamePaused() const { return gamePaused_.load(); }

  // The record, oldest first; it keeps the most recent plays (bounded).
  std::vector<PlayRecord> played() const;
  size_t CountPlayed(const std::string& clipName) const;
  void Record(PlayRecord r);
  void ClearRecord();

  // Voices. Ids are never reused; 0 is "none". Without an open device nothing is kept.
  uint64_t StartVoice(std::shared_ptr<const AudioClip> clip, float volume, float pitch, bool loop,
                      AudioGroup group = AudioGroup::Sound);
  void StopVoice(uint64_t id);
  void SetVoice(uint64_t id, float volume, float pitch, bool loop);
  size_t voiceCount() const;

  // Backends: a device of this format now pulls samples through Mix (or none does).
  void OpenDevice(int sampleRate, int channels);
  void CloseDevice();
  bool deviceOpen() const;
  // Fills frames * channels interleaved floats; called on the device's thread.
  void Mix(float* out, int frames);

 private:
  struct Voice {
    uint64_t id;
    std::shared_ptr<const AudioClip> clip;
    float volume, pitch;
    bool loop;
    double position;  // in clip frames
    AudioGroup group;
  };
  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
  std::vector<PlayRecord> record_;
  uint64_t nextId_ = 1;
  int deviceRate_ = 0, deviceChannels_ = 0;
  std::atomic<float> volume_{1.0f};
  std::atomic<bool> paused_{false};
  std::atomic<bool> gamePaused_{false};
  std::atomic<float> musicVolume_{1.0f}, soundVolume_{1.0f};
};

}  // namespace engine
