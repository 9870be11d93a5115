#pragma once
// Small components that tie scene objects to the map's road navigator: a navigation point makes
// its own position the target; an obstacle marks a shape on the map that a straight connection
// may not cross.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "platform/navigator/RoadNavigator.h"

namespace game {

// The scene's road navigator (one a scene), or null.
platform::RoadNavigator* FindRoadNavigator(engine::Scene& scene);

class NavigationPoint : public engine::Component {
 public:
  void OnFrame() override;

 private:
  engine::Ref<platform::RoadNavigator> navigator_;
};

class Obstacle : public engine::Component {
 public:
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Ref<platform::RoadNavigator> navigator_;
};

}  // namespace game
