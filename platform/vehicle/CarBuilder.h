#pragma once
// Builds drivable cars. `AddCarRig` turns a car's root object (its looks already on it, its wheel
// anchors under "Wheel Models" named FL, FR, RL, RR) into a car that drives as its figures say:
// the body, its collider on a child tagged "Player", the four wheel colliders under "Wheels"
// posing the anchors, and (unless asked not to) the vehicle controller, its engine sound and
// lamps. The game's car catalogue dresses its cars and calls it; `BuildCar` gives a plain box
// car the same rig (traffic, tests).
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "platform/vehicle/VehicleController.h"

namespace platform {

// What a car drives like, and where its body and wheels are, in its root's frame (the root
// stands on the ground: y = 0 is the bottom of the tyres at rest).
struct CarRig {
  float mass = 1250;               // kg
  engine::Vec3 bodySize{1.8f, 1.0f, 4.2f};
  engine::Vec3 bodyCenter{0, 0.8f, 0};
  float wheelRadius = 0.34f;
  float track = 1.5f;               // between the left and right wheels' centres
  float wheelbase = 2.6f;           // between the front and rear axles
  float suspensionTravel = 0.25f;
  float engineTorque = 260;         // N m at the crank
  float maxSpeed = 220;             // km/h
  float grip = 1;                   // tyre grip ×
  float brakeTorque = 1200;         // N m per wheel
  WheelDrive drive = WheelDrive::RWD;
  std::string colliderName = "Collider";  // the child holding the body's collider
  bool controller = true;           // add a VehicleController (else the wheels are driven by code)
  bool sound = true;                // engine sound and its interior/exterior switcher
  bool lights = true;
  engine::Vec3 hoodView{0, 0, 0};   // the in-car view's eye at the bonnet's edge (0: none)
  float finalRatio = 0;             // the gearbox's final drive; 0 keeps the controller's own
};

// The final drive that lets the engine of `c` reach `maxSpeed` near its top rpm in top gear.
float FinalRatioFor(const VehicleController& c, float maxSpeed, float wheelRadius);

// Adds the rig to `car`; returns its controller (null when `rig.controller` is false).
VehicleController* AddCarRig(engine::Object& car, const CarRig& rig);

// A plain box car with a rig: for traffic and tests.
struct CarBuild {
  std::string name = "Car";
  engine::Vec3 position{0, 0.6f, 0};
  float yaw = 0;  // degrees about the vertical
  engine::Color paint{0.8f, 0.12f, 0.1f, 1};
  float mass = 1250;
  engine::Vec3 size{1.8f, 0.6f, 4.2f};  // the body box
  float wheelRadius = 0.34f;
  bool controller = true;
  bool sound = true;
  bool lights = true;
  std::string colliderName = "Collider";  // the child that holds the body's collider
};

engine::Object* BuildCar(engine::Scene& scene, const CarBuild& build, engine::Object* parent = nullptr);

}  // namespace platform
