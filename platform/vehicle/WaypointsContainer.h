#pragma once
// The AI waypoint container: an ordered list of scene transforms that AI drivers follow, in
// driving order, as a closed loop. Designer-set `waypoints`; when left empty, the container's
// own children in order.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace platform {

class WaypointsContainer : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Object>> waypoints;

  static void Describe(engine::Fields<WaypointsContainer>& f);
  void OnAwake() override;

  // The live waypoints' transforms, in order (destroyed ones left out).
  std::vector<engine::Transform*> Waypoints() const;
  void Waypoints(std::vector<engine::Transform*>& out) const;  // into a list kept by the caller
  size_t count() const { return waypoints.size(); }
};

}  // namespace platform
