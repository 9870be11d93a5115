/*
 * Drives a car by writing its controller's inputs each physics step. Enabling takes the inputs
 * over through `externalController`, and disabling gives them back. In between, each step copies
 * the waypoint positions into the follower, advances it, and turns its aim point and allowed speed
 * into steering and pedals. SetAutopilot is the switch from outside.
 */
#include "platform/vehicle/VehicleAIDriver.h"

#include <algorithm>
#include <cmath>

namespace platform {

using engine::Vec3;

void VehicleAIDriver::Describe(engine::Fields<VehicleAIDriver>& f) {
  f.Field("waypoints", &VehicleAIDriver::waypoints)
      .Field("targetSpeed", &VehicleAIDriver::targetSpeed)
      .Field("cornerSpeed", &VehicleAIDriver::cornerSpeed)
      .Field("lookAhead", &VehicleAIDriver::lookAhead)
      .Field("reachDistance", &VehicleAIDriver::reachDistance)
      .Field("currentWaypoint", &VehicleAIDriver::currentWaypoint);
}

void VehicleAIDriver::OnEnable() {
  controller_ = object().GetComponent<VehicleController>();
  if (!controller_) return;
  // The earlier flag is kept so that OnDisable can restore it instead of assuming the player was
  // driving.
  wasExternal_ = controller_->externalController;
  controller_->externalController = true;
}

void VehicleAIDriver::OnDisable() {
  if (VehicleController* c = controller_.Get()) {
    c->externalController = wasExternal_;
    // Without this the car would go on with the last pedals and steering.
    c->gasInput = c->brakeInput = c->steerInput = c->handbrakeInput = c->boostInput = 0;
  }
}

void VehicleAIDriver::OnPhysicsStep() {
  VehicleController* c = controller_.Get();
  if (!c || !waypoints) return;
  waypoints->Waypoints(points_);
  if (points_.size() < 2) {
    c->gasInput = 0;
    c->brakeInput = 1;
    return;
  }
  follower_.points.resize(points_.size());
  // Positions are read afresh each step, so waypoints that move are followed.
  for (size_t i = 0; i < points_.size(); ++i) follower_.points[i] = points_[i]->position();
  follower_.loop = true;
  follower_.reachDistance = reachDistance;
  follower_.passedCounts = true;
  const Vec3 at = transform().position();
  // Covers the -1 of a fresh start and an index left over from a longer course.
  if (currentWaypoint < 0 || currentWaypoint >= follower_.count()) currentWaypoint = follower_.Nearest(at);
  follower_.current = currentWaypoint;
  follower_.Advance(at);
  currentWaypoint = follower_.current;

  // Steer at a point a little ahead along the line from the last waypoint to the next ones;
  // slow enough for the next two bends, given the room left to brake.
  const float kmh = c->forwardSpeed();
  // The aim moves out by 0.35 s of travel: at 36 km/h that adds 3.5 m to `lookAhead`.
  const Vec3 aim = follower_.Aim(at, lookAhead + std::max(0.0f, kmh) / 3.6f * 0.35f);
  // Full lock from 25 degrees off; 5 degrees gives 0.2.
  c->steerInput = std::clamp(Bearing(transform().InverseTransformPoint(aim)) / 25.0f, -1.0f, 1.0f);
  const Pedals p = HoldSpeed(follower_.SpeedAhead(at, targetSpeed, cornerSpeed), kmh);
  c->gasInput = p.gas;
  c->brakeInput = p.brake;
  c->handbrakeInput = 0;
  c->boostInput = 0;
}

bool SetAutopilot(engine::Object& car, WaypointsContainer* container) {
  auto* controller = car.GetComponent<VehicleController>();
  if (!controller) return false;
  auto* driver = car.GetComponent<VehicleAIDriver>();
  if (!container) {
    if (driver) driver->SetEnabled(false);
    return true;
  }
  if (!driver) driver = car.AddComponent<VehicleAIDriver>();
  driver->waypoints = container;
  // Makes the next step join at the nearest waypoint.
  driver->currentWaypoint = -1;
  // Going off first zeroes the inputs and restores the flag before OnEnable notes it again.
  if (driver->enabled()) {
    driver->SetEnabled(false);  // start afresh on this course
  }
  driver->SetEnabled(true);
  return true;
}

}  // namespace platform
