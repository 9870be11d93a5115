#pragma once
// The engine's side of scene loading: the active scene, pending switches and background loads.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneManager.h"

namespace engine {

class Engine;
class Scene;

class SceneFlow {
 public:
  explicit SceneFlow(Engine& e);
  ~SceneFlow();
  Scene& active() { return loading_ ? *loading_ : *active_; }
  Scene& current() { return *active_; }
  void RequestLoad(const std::string& name);
  std::shared_ptr<AsyncOperation> StartAsync(const std::string& name);
  // After every frame: background loads advance, a requested switch happens.
  void EndOfFrame();
  // Builds the named scene and makes it active; false (with an error line) when it cannot.
  bool Switch(const std::string& name, std::shared_ptr<void> prepared = nullptr);

  // Background loads hold their result until this many seconds (unscaled) after they started,
  // their progress rising evenly meanwhile, so that scripts can watch a loading screen's texts.
  void SetLoadDelay(double seconds) { loadDelay_ = seconds; }

 private:
  Engine& engine_;
  std::unique_ptr<Scene> active_;
  Scene* loading_ = nullptr;
  std::string pendingName_;
  std::vector<std::shared_ptr<AsyncOperation>> async_;
  double loadDelay_ = 0;
  bool HeldByDelay(AsyncOperation& op) const;
};

}  // namespace engine
