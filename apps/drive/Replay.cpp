/*
 * Records a run's starting state and frames, and plays such a record back to compare where the two
 * runs ended. Recorder::Start takes the seed, profile and ad settings, Attach wraps the engine's
 * backend in a recording one, and Finish writes the end state. PlayRecord wraps the backend in a
 * replaying one, feeds it the recorded frames in order and checks the result. Both sides describe
 * their end through EndOf, so like is compared with like.
 */
#include "apps/drive/Replay.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "apps/drive/Window.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/RunRandom.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

namespace drive {
namespace {

// The caller supplies the frame count: the writer's when recording, the frames actually played
// when replaying. Without preferences the profile keeps its default value.
engine::ReplayEnd EndOf(engine::Engine& e, uint64_t frames) {
  engine::ReplayEnd end;
  end.frames = frames;
  end.scene = engine::SceneManager::activeName();
  if (e.preferences()) end.profile = engine::SnapshotOf(*e.preferences());
  end.digest = engine::SceneDigest(e.activeScene());
  return end;
}

int64_t UnixMs(engine::WallClock::TimePoint t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

}  // namespace

TempFolder::~TempFolder() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

std::string TempFolder::Path(const std::string& name) {
  if (dir_.empty()) {
    // mkdtemp replaces the six X characters in place, so pattern holds the real folder name once
    // it succeeds.
    std::string pattern = (std::filesystem::temp_directory_path() / "drive-replay-XXXXXX").string();
    if (::mkdtemp(pattern.data())) dir_ = pattern;
  }
  return (std::filesystem::path(dir_) / name).string();
}

std::unique_ptr<Recorder> Recorder::Start(engine::Engine& e, const std::string& path, const std::string& scene,
                                          const std::string& adsPath, std::string* error) {
  auto r = std::unique_ptr<Recorder>(new Recorder);
  r->path_ = path;
  // The file is opened before any state is gathered, so an unwritable path ends the start here
  // with error filled in.
  r->writer_ = engine::ReplayWriter::Create(path, error);
  if (!r->writer_) return nullptr;
  r->start_.seed = e.Service<engine::RunRandom>().seed();
  r->start_.scene = scene;
  if (!adsPath.empty()) {
    std::ifstream in(adsPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    r->start_.adSettings = ss.str();
  }
  if (e.preferences()) r->start_.profile = engine::SnapshotOf(*e.preferences());
  return r;
}

void Recorder::Attach(engine::Engine& e) {
  e.app().waitForLoads = true;
  start_.headless = e.backend()->headless();
  start_.wallClockAtReal = e.backend()->RealSeconds();
  // UnixMs cuts the time to whole milliseconds. The clock is set to that cut value below, so the
  // recording counts from the same instant that PlayRecord reads from the record.
  start_.wallClockUnixMs = UnixMs(e.wallClock().Now(start_.wallClockAtReal));
  // The start state is complete only now, and the writer gets it before the backend that feeds it
  // frames is installed.
  writer_->Begin(start_);
  e.SetBackend(std::make_unique<engine::RecordingBackend>(e.ReleaseBackend(), *writer_));
  // From here the calendar advances with the engine's real time alone, as the replay's will.
  e.wallClock().SetNow(engine::WallClock::TimePoint(std::chrono::milliseconds(start_.wallClockUnixMs)),
                       start_.wallClockAtReal);
  engine::Log::Info("Recording the run to " + path_);
}

void Recorder::Finish(engine::Engine& e) {
  writer_->Finish(EndOf(e, writer_->frames()));
  engine::Log::Info("Recorded " + std::to_string(writer_->frames()) + " frames to " + path_);
}

int PlayRecord(engine::Engine& e, Window* window, const engine::ReplayRecord& rec, const std::string& screenshot) {
  e.Service<engine::RunRandom>().Reseed(rec.start.seed);
  std::unique_ptr<engine::HeadlessRunner> runner;
  engine::HeadlessBackend* headless = nullptr;
  // The runner is made before the backend is released for wrapping. The raw pointer lets the loop
  // advance the headless backend by each frame's dt while the replay backend sits in front of it.
  if (!window) {
    runner = std::make_unique<engine::HeadlessRunner>(e);
    headless = &runner->backend();
  }
  auto replay = std::make_unique<engine::ReplayBackend>(e.ReleaseBackend());
  engine::ReplayBackend* backend = replay.get();
  e.SetBackend(std::move(replay));
  e.app().waitForLoads = true;
  e.wallClock().SetNow(engine::WallClock::TimePoint(std::chrono::milliseconds(rec.start.wallClockUnixMs)),
                       rec.start.wallClockAtReal);
  engine::SceneManager::LoadScene(rec.start.scene);

  using clock = std::chrono::steady_clock;
  // The deadline grows by each dt from one starting point, so sleep errors do not add up: after
  // three frames of 0.02 s it is 0.06 s past the start. A late frame makes sleep_until return at
  // once, and the following ones catch up.
  auto due = clock::now();
  uint64_t played = 0;
  for (const engine::ReplayFrame& f : rec.frames) {
    if (engine::Application::quitRequested()) break;
    // The backend is handed a pointer into rec.frames, so it is set before each Frame and cleared
    // after the loop.
    backend->SetFrame(&f);
    if (headless) headless->Advance(f.dt);
    e.Frame(f.dt);
    ++played;
    if (window) {  // at the recorded pace, so a person can watch it
      due += std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(f.dt));
      std::this_thread::sleep_until(due);
    }
  }
  backend->SetFrame(nullptr);
  if (window && !screenshot.empty() && !window->Screenshot(screenshot)) {
    std::fprintf(stderr, "could not write the screenshot %s\n", screenshot.c_str());
    return 1;
  }
  if (!rec.end) {
    std::printf("replay played %llu frames; the record has no end block (its run stopped early), so there is no end to compare\n",
                static_cast<unsigned long long>(played));
    return 0;
  }
  engine::ReplayEnd now = EndOf(e, played);
  std::string why;
  // Only the first difference is reported. Quitting after 450 of 600 recorded frames gives "played
  // 450 of 600 frames" and a result of 1, whatever else differs.
  if (now.frames != rec.end->frames)
    why = "played " + std::to_string(now.frames) + " of " + std::to_string(rec.end->frames) + " frames";
  else if (now.scene != rec.end->scene)
    why = "ended in scene '" + now.scene + "', the recording in '" + rec.end->scene + "'";
  else if (std::string d = engine::FirstDifference(rec.end->profile, now.profile); !d.empty())
    why = "the profile differs at " + d + " (recorded vs replayed)";
  else if (now.digest != rec.end->digest)
    why = "objects of scene '" + now.scene + "' ended in other places";
  if (!why.empty()) {
    std::printf("replay diverged: %s\n", why.c_str());
    return 1;
  }
  std::printf("replay matched the recording: %llu frames, scene '%s'\n", static_cast<unsigned long long>(played),
              now.scene.c_str());
  return 0;
}

}  // namespace drive
