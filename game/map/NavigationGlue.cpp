/*
 * Connects scene objects to the first live, active road navigator found in their scene: a
 * NavigationPoint sends it its own position as the target each frame, and an Obstacle is listed
 * with it while enabled.
 */
#include "game/map/NavigationGlue.h"

#include "engine/core/Scene.h"

namespace game {

platform::RoadNavigator* FindRoadNavigator(engine::Scene& scene) {
  for (engine::Component* c : scene.ComponentsOfKind<platform::RoadNavigator>())
    if (c->IsAlive() && c->object().activeInHierarchy()) return static_cast<platform::RoadNavigator*>(c);
  return nullptr;
}

void NavigationPoint::OnFrame() {
  if (!navigator_) navigator_ = FindRoadNavigator(object().scene());
  if (platform::RoadNavigator* nav = navigator_.Get()) nav->SetTarget(transform().position());
}

void Obstacle::OnEnable() {
  navigator_ = FindRoadNavigator(object().scene());
  if (platform::RoadNavigator* nav = navigator_.Get()) nav->AddObstacle(object());
}

void Obstacle::OnDisable() {
  // Uses the navigator kept from OnEnable, so the removal goes where the obstacle was added.
  if (platform::RoadNavigator* nav = navigator_.Get()) nav->RemoveObstacle(object());
}

}  // namespace game
