#pragma once
// The render module's part of the frame, once per scene: animators advance and visibility is
// checked after the late-frame calls, and OnBecameVisible goes to the components of every
// renderer whose bounds came into the main camera's view this frame. It walks the scene's
// lists of animators and renderers, not every component.
#include <vector>

#include "engine/core/Scene.h"

namespace engine {

class RenderSystem : public SceneSystem {
 public:
  explicit RenderSystem(Scene& scene);
  void LateFrame() override;
  // Makes sure a scene has one (components call it on awake).
  static RenderSystem& Of(Scene& scene) { return *scene.GetOrAddSystem<RenderSystem>(scene); }

 private:
  void UpdateVisibility();
  const std::vector<Component*>& animators_;
  const std::vector<Component*>& renderers_;
  std::vector<Component*> scratch_;
};

}  // namespace engine
