#pragma once
// `drive --record FILE` and `drive --replay FILE`: a run's inputs and starting state to a file,
// and that file played again to the same end.
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Replay.h"

namespace drive {

class Window;

// A folder of the run's own in the temporary folder, made on the first Path() and removed
// with everything in it when this goes.
class TempFolder {
 public:
  TempFolder() = default;
  TempFolder(const TempFolder&) = delete;
  ~TempFolder();
  std::string Path(const std::string& name);

 private:
  std::string dir_;
};

class Recorder {
 public:
  // Takes what the run starts from (the engine's seed, its profile, the ad settings' text).
  // Null with `error` set when the file cannot be written.
  static std::unique_ptr<Recorder> Start(engine::Engine& e, const std::string& path, const std::string& scene,
                                         const std::string& adsPath, std::string* error);
  // Wraps the engine's backend (once it has its own) and notes the calendar time.
  void Attach(engine::Engine& e);
  // Writes the end block: frames, scene, profile, positions.
  void Finish(engine::Engine& e);

 private:
  std::unique_ptr<engine::ReplayWriter> writer_;
  engine::ReplayStart start_;
  std::string path_;
};

// Plays a record on an engine whose profile was restored from it and whose scenes are
// registered: in the window at the recorded pace when there is one, else headless as fast as it
// goes. Prints the verdict; 0 when the run came to the recorded end (or the record has none),
// 1 when it did not.
int PlayRecord(engine::Engine& e, Window* window, const engine::ReplayRecord& rec, const std::string& screenshot);

}  // namespace drive
