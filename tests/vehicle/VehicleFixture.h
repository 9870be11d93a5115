#pragma once
// Scenes for the vehicle suite: flat ground and cars built the way the game builds them,
// driven through their outside inputs.
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "platform/vehicle/CarBuilder.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/VehicleSettings.h"
#include "tests/support/TestSupport.h"

namespace vehicletest {

using engine::Vec3;

class VehicleTest : public testsupport::GameTest {
 protected:
  engine::Object* Ground(float size = 20000) {
    auto* g = scene().CreateObject("Ground");
    g->transform().SetPosition({0, -0.5f, 0});
    g->AddComponent<engine::BoxCollider>()->size = {size, 1, size};
    return g;
  }
  // A car standing still on the ground, its inputs set from code.
  platform::VehicleController* Car(Vec3 at = {0, 0.6f, 0}, float yaw = 0) {
    platform::CarBuild spec;
    spec.position = at;
    spec.yaw = yaw;
    spec.sound = false;
    engine::Object* o = platform::BuildCar(scene(), spec);
    auto* c = o->GetComponent<platform::VehicleController>();
    c->externalController = true;
    return c;
  }
  void Settle() { RunSeconds(1.0); }
  float Distance(platform::VehicleController* c, Vec3 from) {
    Vec3 d = c->transform().position() - from;
    d.y = 0;
    return glm::length(d);
  }
};

}  // namespace vehicletest
