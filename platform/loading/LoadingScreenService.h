#pragma once
// The loading-screen service: shows a named loading-screen scene at once, loads the target
// scene behind it and switches to the target when it is ready (or, when asked to wait, after
// Activate()). One instance for the whole run, created on first use.
//
// It is driven from an end-of-frame hook of the engine rather than from a component: the hook
// runs after every game call of the frame and right before the engine's own scene switch, so a
// ready target is released in the same frame it is seen, and no scene object has to survive
// scene changes (nothing for look-ups to stumble over, nothing a scene teardown can kill).
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/SceneManager.h"

namespace engine {

class LoadingScreenService {
 public:
  static LoadingScreenService& Instance();

  // Replaces the current scene by `loadingScreenScene` (at the end of the frame when called
  // inside one) and loads `targetScene` in the background. A load in progress is abandoned.
  // Unknown names go to the engine unchanged: it logs them and keeps what runs.
  void Load(const std::string& targetScene, bool waitForActivation, const std::string& loadingScreenScene);
  // Lets a load that waits for activation switch to its target. Ignored until the target is
  // ready (the waiting event has been raised) and when no such load is running.
  void Activate();

  // Whole-number percentage of the current load: 0 before the target is prepared, 100 from the
  // moment it is ready (also while it waits for activation) and after the switch; 0 with no load.
  int Progress() const;
  bool loading() const;                 // a load was started and has not switched yet
  bool isWaitingForActivation() const;  // ready, held, the event raised
  const std::string& targetScene() const { return target_; }

  // Raised once per waiting load, when its target is ready.
  Event<> waitingForActivation;

 private:
  LoadingScreenService() = default;
  void HookInto(class Engine& e);
  void Reset();
  void Pump();  // end of every frame

  std::shared_ptr<AsyncOperation> operation_;
  std::string target_;
  bool waitForActivation_ = false;
  bool ready_ = false;
  // Alive exactly as long as the engine whose frame-end hook holds it; a new engine (a new run
  // in the same process, as tests do) starts the service afresh.
  std::weak_ptr<int> hookToken_;
};

}  // namespace engine
