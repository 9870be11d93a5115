#pragma once
// Headless backend: a simulated clock that advances in exact steps, scripted input, and a record
// of what would have been drawn and played. Tests, bots and servers run on it.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class HeadlessBackend : public Backend {
 public:
  double RealSeconds() override { return simulatedSeconds_; }
  bool headless() const override { return true; }
  void PollInput(Engine& e) override;
  void Present(Engine& e) override;

  // Scripted input, applied at the start of the next frame.
  void QueueInput(std::function<void(InputState&)> change) { pending_.push_back(std::move(change)); }
  void PressKey(Key k);    // down next frame, up the frame after
  void HoldKey(Key k, bool down);
  void PointerDown(Vec2 screen, int fingerId = -1);  // -1: mouse; else a touch finger
  void PointerMove(Vec2 screen, int fingerId = -1);
  void PointerUp(Vec2 screen, int fingerId = -1);
  // The window's focus as a window system reports it, delivered at the next frame's input as
  // the sdl backend delivers its focus events (Application::FocusChanged).
  void SetFocus(bool focused);

  // Advances the simulated clock by exact frames.
  void Advance(double seconds) { simulatedSeconds_ += seconds; }
  uint64_t framesPresented() const { return framesPresented_; }
  size_t lastDrawCommandCount() const { return lastDrawCommands_; }

 private:
  double simulatedSeconds_ = 0;
  std::vector<std::function<void(InputState&)>> pending_;
  std::vector<Key> releaseNext_;
  uint64_t framesPresented_ = 0;
  size_t lastDrawCommands_ = 0;
};

// Runs an engine on a headless backend with a fixed frame time (default 1/60 s).
class HeadlessRunner {
 public:
  explicit HeadlessRunner(Engine& e, double frameSeconds = 1.0 / 60.0);
  HeadlessBackend& backend() { return *backend_; }
  void RunFrames(int64_t n);
  // The nearest whole number of frames (at least one for any time > 0). Throws
  // std::invalid_argument for a time that is negative or not finite.
  void RunSeconds(double seconds);
  // Runs frames until pred holds or maxSeconds of simulated time pass; returns whether it held.
  bool RunUntil(const std::function<bool()>& pred, double maxSeconds);
  double frameSeconds() const { return frameSeconds_; }

 private:
  Engine& engine_;
  HeadlessBackend* backend_;
  double frameSeconds_;
};

}  // namespace engine
