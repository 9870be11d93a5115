#pragma once
// The opponent car of the lap race: a waypoint follower that works straight on the car's wheel
// colliders. Every physics step (the step the wheels work in), while awake, it steers the front wheels at the current waypoint,
// drives all four wheels with a fixed torque (more below 20 km/h, none at its top speed),
// brakes all four while a sharp bend lies ahead at speed, and moves on to the next waypoint once
// close enough. The waypoints are a closed loop taken from a waypoint container.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/physics/WheelCollider.h"
#include "platform/vehicle/PathFollower.h"
#include "platform/vehicle/WaypointsContainer.h"

namespace game {

class AIControllerByOrvo : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Object>> wayPoints;
  engine::Ref<platform::WaypointsContainer> AIPoints;
  engine::Ref<engine::WheelCollider> FR;
  engine::Ref<engine::WheelCollider> FL;
  engine::Ref<engine::WheelCollider> RR;
  engine::Ref<engine::WheelCollider> RL;
  float maxSteer = 45;
  float maxMotorTorque = 1500;
  float lowSpeedTorqueBooster = 4000;
  float maxBrake = 1400;
  float curerntSpeed = 0;
  float maxSpeed = 100;
  float nextPointMiss = 12;
  engine::Vec3 centerOfMass{0, 0, 0};
  float futureSteer = 0;
  int32_t currentWayPoint = 0;
  bool isBraking = false;
  int32_t wp1 = 0;
  int32_t wp2 = 0;
  int32_t wp3 = 0;
  bool isAwake = false;

  static void Describe(engine::Fields<AIControllerByOrvo>& f);

  void SetAwake(bool awake) { isAwake = awake; }
  void CheckInFront2() {}

  void OnStart() override;
  void OnPhysicsStep() override;

 private:
  void LookAhead();
  void Steer();
  void Drive();
  void Brake();
  void AdvanceWaypoint();
  void ComputeSpeed();
  engine::Object* WayPoint(int32_t i) const;
};

}  // namespace game
