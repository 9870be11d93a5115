#pragma once
// The free-roam world on a fresh in-memory profile, with the cars "NetVehicles/<name>" that
// GameTest provides (tests/support/TestSupport.h).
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
