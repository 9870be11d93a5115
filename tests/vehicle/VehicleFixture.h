#pragma once
// Scenes for the vehicle suite: flat ground and cars built the way the game builds them,
// driven through their outside inputs.
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "game/events/Register.h"
#include "platform/countdown/Register.h"
#include "platform/traffic/Register.h"
#include "platform/vehicle/CarBuilder.h"
#include "platform/vehicle/Register.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/VehicleSettings.h"
#include "tests/support/TestSupport.h"

namespace vehicletest {

using engine::Vec3;

// Cars, traffic, the AI drivers and the countdown need the engine and the driving packages
// only: the rest of the game (the garage draws its preview pictures when registered) is left to
// the suites that load the game's own scenes.
class VehicleTest : public testsupport::EngineTest {
 protected:
  void Register() override {
    EngineTest::Register();
    platform::RegisterVehicleComponents();
    platform::RegisterCountdownComponents();
    platform::RegisterTrafficComponents();
    game::RegisterEvents();
  }
  engine::Object* Ground(float size = 20000) {
    auto* g = scene().CreateObject("Ground");
    g->transform().SetPosition({0, -0.5f, 0});
    g->AddComponent<engine::BoxCollider>()->size = {size, 1, size};
    return g;
  }
  // A car standing still on the ground, its inputs set from code.
  platform::VehicleController* Car(Vec3 at = {0, 0.6f, 0}, float yaw = 0) {
    platform::CarBuild build;
    build.position = at;
    build.yaw = yaw;
    build.sound = false;
    engine::Object* o = platform::BuildCar(scene(), build);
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
