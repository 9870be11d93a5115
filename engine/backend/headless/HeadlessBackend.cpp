/*
 * Drives an engine without a window. Callers queue input changes as closures, PollInput applies
 * them to the input state during a frame, and Present only counts the frame and its draw commands.
 * HeadlessRunner installs the backend and moves the simulated clock on by one frame time before it
 * runs each engine frame.
 */
#include "engine/backend/headless/HeadlessBackend.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/Application.h"
#include "engine/ui/DrawList.h"

namespace engine {

void HeadlessBackend::PollInput(Engine& e) {
  auto& in = e.input();
  // Releases come before this frame's queue: a key pressed in one poll is entered in releaseNext_
  // there and goes up at the next poll.
  for (Key k : releaseNext_) in.SetKey(k, false);
  releaseNext_.clear();
  // The queue is moved out first, so a change that queues another one adds to the emptied pending_
  // for the next frame and cannot upset this loop.
  auto changes = std::move(pending_);
  pending_.clear();
  for (auto& c : changes) c(in);
}

void HeadlessBackend::Present(Engine&) {
  ++framesPresented_;
  lastDrawCommands_ = FrameDrawList().commands.size();
}

void HeadlessBackend::SetFocus(bool focused) {
  QueueInput([focused](InputState&) { Application::FocusChanged(focused); });
}

void HeadlessBackend::PressKey(Key k) {
  QueueInput([k](InputState& s) { s.SetKey(k, true); });
  // Released on the frame after the press frame.
  QueueInput([this, k](InputState&) { releaseNext_.push_back(k); });
}

void HeadlessBackend::HoldKey(Key k, bool down) {
  QueueInput([k, down](InputState& s) { s.SetKey(k, down); });
}

void HeadlessBackend::PointerDown(Vec2 p, int finger) {
  QueueInput([p, finger](InputState& s) {
    if (finger < 0) {
      s.MoveMouse(p);
      s.SetMouseButton(0, true);
    } else {
      s.SetTouch(finger, TouchPhase::Began, p);
    }
  });
}

void HeadlessBackend::PointerMove(Vec2 p, int finger) {
  QueueInput([p, finger](InputState& s) {
    if (finger < 0)
      s.MoveMouse(p);
    else
      s.SetTouch(finger, TouchPhase::Moved, p);
  });
}

void HeadlessBackend::PointerUp(Vec2 p, int finger) {
  QueueInput([p, finger](InputState& s) {
    if (finger < 0) {
      s.MoveMouse(p);
      s.SetMouseButton(0, false);
    } else {
      s.SetTouch(finger, TouchPhase::Ended, p);
    }
  });
}

HeadlessRunner::HeadlessRunner(Engine& e, double frameSeconds) : engine_(e), frameSeconds_(frameSeconds) {
  auto b = std::make_unique<HeadlessBackend>();
  // The engine takes ownership; this raw pointer is valid only while the engine keeps the backend.
  backend_ = b.get();
  engine_.SetBackend(std::move(b));
}

void HeadlessRunner::RunFrames(int64_t n) {
  for (int64_t i = 0; i < n && !Application::quitRequested(); ++i) {
    backend_->Advance(frameSeconds_);
    engine_.Frame(frameSeconds_);
  }
}

void HeadlessRunner::RunSeconds(double seconds) {
  // Checked before the conversion: a huge or NaN time has no frame count.
  if (!(seconds >= 0) || !std::isfinite(seconds))
    throw std::invalid_argument("a run of " + std::to_string(seconds) + " seconds");
  // At 1/60 s a frame, 0.1 s gives 6 frames; 0.001 s rounds to 0 and is raised to 1.
  double frames = std::max(std::round(seconds / frameSeconds_), seconds > 0 ? 1.0 : 0.0);
  // 9e18 lies just under the int64_t limit, so the cast below cannot overflow.
  if (frames > 9e18) throw std::invalid_argument("a run of " + std::to_string(seconds) + " seconds");
  RunFrames(static_cast<int64_t>(frames));
}

bool HeadlessRunner::RunUntil(const std::function<bool()>& pred, double maxSeconds) {
  double t = 0;
  // pred is tested before the time limit, so a condition that comes true in the last allowed frame
  // still counts.
  while (!pred()) {
    if (t >= maxSeconds || Application::quitRequested()) return false;
    RunFrames(1);
    t += frameSeconds_;
  }
  return true;
}

}  // namespace engine
