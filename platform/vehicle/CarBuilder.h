#pragma once
// Builds a ready car in a scene: a box body on four wheel colliders with wheel models, lamps,
// and (unless asked not to) the vehicle controller and its engine sound. The layout matches
// what the game's car components look for: the body object "Body" tagged "ColorBody", wheel
// anchors under "Wheel Models" named FL, FR, RL, RR, the wheel colliders under "Wheels".
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Scene.h"

namespace platform {

struct CarBuild {
  std::string name = "Car";
  engine::Vec3 position{0, 0.6f, 0};
  float yaw = 0;  // degrees about the vertical
  engine::Color paint{0.8f, 0.12f, 0.1f, 1};
  float mass = 1250;
  engine::Vec3 size{1.8f, 0.6f, 4.2f};  // the body box
  float wheelRadius = 0.34f;
  bool controller = true;   // add a VehicleController
  bool sound = true;        // engine sound and its interior/exterior switcher
  bool lights = true;
  std::string colliderName;  // the body collider on a child of this name ("ColliderAI"), else on the root
};

engine::Object* BuildCar(engine::Scene& scene, const CarBuild& build, engine::Object* parent = nullptr);

}  // namespace platform
