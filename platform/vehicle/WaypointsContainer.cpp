/*
 * Turns a list of object references, or failing that the container's children, into transforms
 * that are looked up afresh on each call.
 */
#include "platform/vehicle/WaypointsContainer.h"

namespace platform {

void WaypointsContainer::Describe(engine::Fields<WaypointsContainer>& f) {
  f.Field("waypoints", &WaypointsContainer::waypoints);
}

void WaypointsContainer::OnAwake() {
  if (!waypoints.empty()) return;
  for (engine::Object* child : object().children()) waypoints.emplace_back(child);
}

std::vector<engine::Transform*> WaypointsContainer::Waypoints() const {
  std::vector<engine::Transform*> out;
  Waypoints(out);
  return out;
}

void WaypointsContainer::Waypoints(std::vector<engine::Transform*>& out) const {
  out.clear();
  // Reached when nothing has filled the list, such as before OnAwake. A list whose objects are all
  // destroyed gives an empty result instead.
  if (waypoints.empty()) {
    for (engine::Object* child : object().children())
      if (child->IsAlive()) out.push_back(&child->transform());
    return;
  }
  for (const auto& w : waypoints)
    if (engine::Object* o = w.Get()) out.push_back(&o->transform());
}

}  // namespace platform
