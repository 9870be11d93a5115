#pragma once
// The vehicle package's AI driver: drives a car's vehicle controller along the waypoints of a
// container, as a closed loop, through the controller's outside inputs. It steers at a point
// ahead on the line between waypoints, holds a target speed, and slows for bends ahead by how
// sharp they are. Switching it off hands the car back to the player's controls.
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "platform/vehicle/PathFollower.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/WaypointsContainer.h"

namespace platform {

class VehicleAIDriver : public engine::Component {
 public:
  engine::Ref<WaypointsContainer> waypoints;
  float targetSpeed = 70;      // km/h on a straight
  float cornerSpeed = 30;      // km/h for a right-angle bend
  float lookAhead = 8;         // metres ahead of the car that it steers at
  float reachDistance = 10;    // metres: a waypoint this close counts as passed
  int currentWaypoint = -1;    // -1: the nearest one on start

  static void Describe(engine::Fields<VehicleAIDriver>& f);
  void OnEnable() override;
  void OnDisable() override;
  void OnPhysicsStep() override;

  VehicleController* controller() const { return controller_.Get(); }

 private:
  engine::Ref<VehicleController> controller_;
  bool wasExternal_ = false;
  std::vector<engine::Transform*> points_;
  PathFollower follower_;
};

// Hands the car to the AI driver along `container` (true), or back to the player (container
// null). Returns false when the object carries no vehicle controller.
bool SetAutopilot(engine::Object& car, WaypointsContainer* container);

}  // namespace platform
