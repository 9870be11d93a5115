#pragma once
// Record and replay of a run: what a player did, frame by frame, and what the run started from
// (its random seed, calendar time, profile and ad settings), so that a bug report is a file
// that plays again to the same end, headless or in the window.
//
// A record is written as the run goes (a crash keeps the frames up to the last second) and
// closed by an end block: the frame count, the scene, the profile and a digest of the scene's
// object positions, against which a replay checks that it came to the same end.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Preferences.h"

namespace engine {

class Scene;

struct ProfileEntry {
  std::string key;
  Preferences::Kind kind = Preferences::Kind::None;
  int32_t i = 0;
  float f = 0;
  std::string text;
  bool operator==(const ProfileEntry&) const = default;
};
using ProfileSnapshot = std::vector<ProfileEntry>;  // sorted by key

ProfileSnapshot SnapshotOf(const Preferences& prefs);
void Restore(const ProfileSnapshot& snapshot, Preferences& prefs);
// The first key whose value differs, as "KEY: A vs B"; "" when both hold the same.
std::string FirstDifference(const ProfileSnapshot& recorded, const ProfileSnapshot& replayed);

// A digest of the active objects' names and world positions (to the centimetre): equal when a
// replay put everything where the recording did.
uint64_t SceneDigest(Scene& scene);

struct ReplayStart {
  uint64_t seed = 0;
  int64_t wallClockUnixMs = 0;  // the calendar time the game read ...
  double wallClockAtReal = 0;    // ... at this real time of the engine
  std::string scene;
  std::string adSettings;  // the text of the --ads file, "" for none
  bool headless = true;
  ProfileSnapshot profile;
};

struct ReplayFrame {
  double dt = 0;
  double realSeconds = 0;
  int screenWidth = 0, screenHeight = 0;
  InputState input;
};

struct ReplayEnd {
  uint64_t frames = 0;
  std::string scene;
  ProfileSnapshot profile;
  uint64_t digest = 0;
};

// Bounds a record's decoder keeps to: a damaged or hostile file is refused, never believed.
constexpr size_t kReplayMaxText = 1 << 20;       // one profile text or the ad settings
constexpr size_t kReplayMaxEntries = 100000;     // profile entries
constexpr size_t kReplayMaxTouches = 10;         // fingers in one frame
constexpr uint64_t kReplayMaxFrames = 5184000;   // a day of 1/60 s frames

class ReplayWriter {
 public:
  // Opens PATH for writing (replacing it); null with `error` set on failure.
  static std::unique_ptr<ReplayWriter> Create(const std::string& path, std::string* error);
  void Begin(const ReplayStart& start);  // before the first frame
  ~ReplayWriter();
  void AddFrame(const ReplayFrame& frame);
  void Finish(const ReplayEnd& end);  // closes the file
  uint64_t frames() const { return frames_; }

 private:
  ReplayWriter() = default;
  void Write(const std::string& bytes);
  std::FILE* file_ = nullptr;
  ReplayFrame last_;
  uint64_t frames_ = 0;
  double lastFlush_ = 0;
};

struct ReplayRecord {
  ReplayStart start;
  std::vector<ReplayFrame> frames;
  std::optional<ReplayEnd> end;  // absent when the recorded run stopped before closing its record
};

// Decodes a whole record; nullopt with `error` naming what is wrong (and where) for anything
// else. Reads at most `maxBytes` of a file.
std::optional<ReplayRecord> ParseReplay(const std::string& bytes, std::string* error);
std::optional<ReplayRecord> ReadReplayFile(const std::string& path, std::string* error);

// Wraps the real backend while recording: the input it filled and the real time are kept when
// the frame starts (real time is sampled once a frame here, so the record holds exactly what
// the frame read) and written with the frame's length when it is presented.
class RecordingBackend : public Backend {
 public:
  RecordingBackend(std::unique_ptr<Backend> inner, ReplayWriter& writer) : inner_(std::move(inner)), writer_(writer) {
    frame_.realSeconds = inner_->RealSeconds();
  }
  void PollInput(Engine& e) override;
  void Present(Engine& e) override;
  double RealSeconds() override { return frame_.realSeconds; }
  bool headless() const override { return inner_->headless(); }
  Backend* wrapped() override { return inner_.get(); }

 private:
  std::unique_ptr<Backend> inner_;
  ReplayWriter& writer_;
  ReplayFrame frame_;
};

// Wraps the real backend while replaying: its events still arrive (a window can be closed),
// but the input, screen size and real time of each frame are the record's.
class ReplayBackend : public Backend {
 public:
  explicit ReplayBackend(std::unique_ptr<Backend> inner) : inner_(std::move(inner)) {}
  void SetFrame(const ReplayFrame* frame) { frame_ = frame; }
  void PollInput(Engine& e) override;
  void Present(Engine& e) override { inner_->Present(e); }
  double RealSeconds() override { return frame_ ? frame_->realSeconds : inner_->RealSeconds(); }
  bool headless() const override { return inner_->headless(); }
  Backend* wrapped() override { return inner_.get(); }

 private:
  std::unique_ptr<Backend> inner_;
  const ReplayFrame* frame_ = nullptr;
};

}  // namespace engine
