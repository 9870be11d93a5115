/*
 * Runs a waypoint-following car in a fixed order on each awake physics step: look ahead for a
 * bend, steer, then brake or drive, and last test whether the current waypoint is reached. The
 * steps communicate through the index of the current waypoint, the braking flag and the last
 * measured speed. Looking ahead raises the braking flag, and braking lowers it again once the car
 * is slow enough. Speed is measured inside the brake and drive steps, so the bend test judges it
 * by the value from the step before.
 */
#include "game/events/AIControllerByOrvo.h"

#include <cmath>

#include "engine/physics/Rigidbody.h"

namespace game {

void AIControllerByOrvo::Describe(engine::Fields<AIControllerByOrvo>& f) {
  f.Field("wayPoints", &AIControllerByOrvo::wayPoints)
      .Field("AIPoints", &AIControllerByOrvo::AIPoints)
      .Field("FR", &AIControllerByOrvo::FR)
      .Field("FL", &AIControllerByOrvo::FL)
      .Field("RR", &AIControllerByOrvo::RR)
      .Field("RL", &AIControllerByOrvo::RL)
      .Field("maxSteer", &AIControllerByOrvo::maxSteer)
      .Field("maxMotorTorque", &AIControllerByOrvo::maxMotorTorque)
      .Field("lowSpeedTorqueBooster", &AIControllerByOrvo::lowSpeedTorqueBooster)
      .Field("maxBrake", &AIControllerByOrvo::maxBrake)
      .Field("curerntSpeed", &AIControllerByOrvo::curerntSpeed)
      .Field("maxSpeed", &AIControllerByOrvo::maxSpeed)
      .Field("nextPointMiss", &AIControllerByOrvo::nextPointMiss)
      .Field("centerOfMass", &AIControllerByOrvo::centerOfMass)
      .Field("futureSteer", &AIControllerByOrvo::futureSteer)
      .Field("currentWayPoint", &AIControllerByOrvo::currentWayPoint)
      .Field("isBraking", &AIControllerByOrvo::isBraking)
      .Field("wp1", &AIControllerByOrvo::wp1)
      .Field("wp2", &AIControllerByOrvo::wp2)
      .Field("wp3", &AIControllerByOrvo::wp3)
      .Field("isAwake", &AIControllerByOrvo::isAwake)
      .Operation("SetAwake", &AIControllerByOrvo::SetAwake)
      .Operation("CheckInFront2", &AIControllerByOrvo::CheckInFront2);
}

// Gives null for an index outside the list as well as for an empty reference, so callers need one
// null test for both.
engine::Object* AIControllerByOrvo::WayPoint(int32_t i) const {
  if (i < 0 || size_t(i) >= wayPoints.size()) return nullptr;
  return wayPoints[size_t(i)].Get();
}

void AIControllerByOrvo::OnStart() {
  if (auto* body = object().GetComponent<engine::Rigidbody>()) body->SetCenterOfMass(centerOfMass);
  // A container replaces whatever list the fields brought; without one, that list stays in use.
  if (platform::WaypointsContainer* container = AIPoints.Get()) {
    wayPoints.clear();
    for (engine::Transform* t : container->Waypoints()) wayPoints.emplace_back(&t->object());
  }
  if (wayPoints.size() >= 5) {
    wp1 = currentWayPoint + 1;
    wp2 = currentWayPoint + 2;
    wp3 = currentWayPoint + 3;
  }
}

void AIControllerByOrvo::OnPhysicsStep() {
  if (!isAwake) return;
  // Without waypoints there is nowhere to go; a stale index after a change of list restarts.
  if (wayPoints.empty()) return;
  if (currentWayPoint < 0 || size_t(currentWayPoint) >= wayPoints.size()) currentWayPoint = 0;
  LookAhead();
  Steer();
  if (isBraking)
    Brake();
  else
    Drive();
  AdvanceWaypoint();
}

void AIControllerByOrvo::ComputeSpeed() {
  // The wheel's circumference times its turns per minute gives metres per minute, and 60 / 1000
  // makes that km/h. A radius of 0.35 at 600 rpm gives about 79 km/h. Without a front left wheel
  // the last speed is kept.
  if (engine::WheelCollider* fl = FL.Get()) curerntSpeed = fl->radius * 2 * 3.14159265f * fl->rpm() * 60 / 1000;
}

void AIControllerByOrvo::LookAhead() {
  wp1 = size_t(currentWayPoint) == wayPoints.size() - 1 ? 0 : currentWayPoint + 1;
  engine::Object* current = WayPoint(currentWayPoint);
  engine::Object* next = WayPoint(wp1);
  if (!current || !next) return;
  // The next waypoint is measured in the frame of the current one, not of the car, so the
  // waypoints must be turned along the road for the bend to be read correctly.
  engine::Vec3 d = current->transform().InverseTransformPoint(next->transform().position());
  futureSteer = platform::SideShare(d) * maxSteer;
  // With maxSteer at 45, the side share has to pass about 0.89 to count as a sharp bend.
  if (std::abs(futureSteer) > 40 && curerntSpeed > 80) isBraking = true;
}

void AIControllerByOrvo::Steer() {
  engine::Object* current = WayPoint(currentWayPoint);
  if (!current) return;
  float steer = platform::SideShare(transform().InverseTransformPoint(current->transform().position())) * maxSteer;
  if (FR) FR->steerAngle = steer;
  if (FL) FL->steerAngle = steer;
}

void AIControllerByOrvo::Drive() {
  ComputeSpeed();
  float torque = 0;
  // With the default values, 15 km/h gets 4000, 50 km/h gets 1500 and 100 km/h gets 0.
  if (curerntSpeed < maxSpeed) torque = curerntSpeed < 20 ? lowSpeedTorqueBooster : maxMotorTorque;
  for (auto* w : {FR.Get(), FL.Get(), RR.Get(), RL.Get()})
    if (w) {
      w->motorTorque = torque;
      // Releases the brake torque that an earlier braking step left on the wheel.
      w->brakeTorque = 0;
    }
}

void AIControllerByOrvo::Brake() {
  ComputeSpeed();
  for (auto* w : {FR.Get(), FL.Get(), RR.Get(), RL.Get()})
    if (w) w->brakeTorque = maxBrake;
  // Uses the same 80 km/h limit as the bend test, so braking lasts over several steps until the
  // speed has fallen to it.
  isBraking = curerntSpeed > 80;
}

void AIControllerByOrvo::AdvanceWaypoint() {
  // Reached only when close: a waypoint passed wide is driven back to.
  engine::Object* current = WayPoint(currentWayPoint);
  if (!current) return;
  if (glm::length(transform().position() - current->transform().position()) < nextPointMiss)
    currentWayPoint = size_t(currentWayPoint) + 1 >= wayPoints.size() ? 0 : currentWayPoint + 1;
}

}  // namespace game
