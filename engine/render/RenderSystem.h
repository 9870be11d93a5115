#pragma once
// The render module's part of the frame, once per scene: animators advance and visibility is
// checked after the late-frame calls, and OnBecameVisible goes to the components of every
// renderer whose bounds came into the main camera's view this frame.
#include "engine/core/Scene.h"

namespace engine {

class RenderSystem : public SceneSystem {
 public:
  explicit RenderSystem(Scene& scene) : scene_(scene) {}
  void LateFrame() override;
  // Makes sure a scene has one (components call it on awake).
  static RenderSystem& Of(Scene& scene) { return *scene.GetOrAddSystem<RenderSystem>(scene); }

 private:
  void UpdateVisibility();
  Scene& scene_;
};

}  // namespace engine
