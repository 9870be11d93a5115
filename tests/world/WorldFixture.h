#pragma once
// The free-roam world on a fresh in-memory profile. Until the game's one car builder registers
// "NetVehicles/<name>", this fixture registers stand-ins for every catalogue car: today's
// platform::BuildCar with the car components the builder adds by name (the wheel and paint
// dressing, the local-car marker, the interior switch) and a "Player"-tagged collider child.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SqlitePreferences.h"
#include "engine/render/Material.h"
#include "game/garage/content/GarageContent.h"
#include "game/shell/ProfileStore.h"
#include "game/world/CarSpawn.h"
#include "game/world/LocalCar.h"
#include "game/world/Presentation.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/CarBuilder.h"
#include "platform/web/Probe.h"
#include "tests/support/TestSupport.h"

namespace worldtest {

using game::ProfileStore;

// A stand-in for one catalogue car, as the car builder will make it.
inline engine::Object* BuildStandIn(engine::Scene& s, engine::Object* parent, const std::string& name, float maxSpeed) {
  platform::CarBuild b;
  b.name = name;
  b.colliderName = "Collider";
  b.sound = false;
  engine::Object* car = platform::BuildCar(s, b, parent);
  car->FindChild("Collider")->SetTag("Player");
  car->transform().SetLocalPosition({0, 0, 0});
  engine::Object* exterior = s.CreateObject("Exterior", car);
  engine::Object* interior = s.CreateObject("Interior", car);
  interior->SetActive(false);
  if (auto* c = car->GetComponent<platform::VehicleController>()) c->maxSpeed = maxSpeed;
  for (const char* type : {"NetworkObject", "WheelMapController", "CarCustomizationMap", "NavigatorPlayer", "SwitchInterior"})
    car->AddComponentByName(type);
  auto* paint = car->GetComponent<game::CarCustomizationMap>();
  paint->m_MyCarMaterial = std::make_shared<engine::Material>(name + " Paint");
  auto* sw = car->GetComponent<game::SwitchInterior>();
  sw->Interior = interior;
  sw->Exterior = exterior;
  return car;
}

class WorldTest : public testsupport::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    auto store = std::make_unique<engine::SqlitePreferences>(":memory:");
    engine().SetPreferences(std::move(store));
    platform::ProbeSettings::Get().address = "http://127.0.0.1:9/";
    platform::ProbeSettings::Get().timeoutSeconds = 1;
    game::SeedWorldRandom(3);
  }

  // A returning player: the tutorial done, playing alone, car 0 on wheel set 0.
  static void ReturningPlayer() {
    ProfileStore::WriteInt("tutorial_ended", 1);
    ProfileStore::WriteText("game_mode", "single");
    ProfileStore::WriteInt("money", 1000);
    ProfileStore::WriteInt("selected_car_id", 0);
  }
  void OpenCity() {
    engine::SceneManager::LoadScene("Drive City");
    RunFrames(2);
  }
  game::SpawnSinglePlayer* Spawner() {
    engine::Object* o = engine::Find("DriveCanvas Online");
    return o ? o->GetComponent<game::SpawnSinglePlayer>() : nullptr;
  }
  static engine::Object* AnyObj(const std::string& nameOrPath) {
    if (engine::Object* o = engine::Find(nameOrPath)) return o;
    for (auto& o : engine::ActiveScene().objects())
      if (o->IsAlive() && (o->name() == nameOrPath || o->Path() == nameOrPath)) return o.get();
    return nullptr;
  }
};

}  // namespace worldtest
