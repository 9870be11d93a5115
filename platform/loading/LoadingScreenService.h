#pragma once
// The loading-screen service: shows a named loading-screen scene at once, loads the target
// scene behind it and switches to the target when it is ready (or, when asked to wait, after
// Activate()). One instance for the engine's run, an engine service created on first use and
// destroyed with the engine; it survives every scene change.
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
class Engine;
}

namespace platform {

class LoadingScreenService {
 public:
  // The current engine's service.
  static LoadingScreenService& Instance();
  explicit LoadingScreenService(engine::Engine& e);  // made by the engine's services
  LoadingScreenService(const LoadingScreenService&) = delete;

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
  bool isWaitingForActivation() const;  // ready, not yet activated, the event raised
  const std::string& targetScene() const { return target_; }

  // Raised once per waiting load, when its target is ready.
  engine::Event<> waitingForActivation;

 private:
  void Pump();  // end of every frame

  std::shared_ptr<engine::AsyncOperation> operation_;
  std::string target_;
  bool waitForActivation_ = false;
  bool ready_ = false;
};

}  // namespace platform
