#pragma once
// The garage as the test drive sees it, for tests and the fixture scenes until the game's garage
// carries the test drive: the car it shows, the game mode, the launch through the shell.
#include <string>

#include "engine/core/Reflect.h"
#include "game/ads/TestDriveGarage.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/SceneNames.h"
#include "game/shell/ShellHooks.h"

namespace adstest {

class TestGarage : public engine::Component, public game::TestDriveGarage {
 public:
  int current_car = 0;
  int current_car_id() const override { return current_car; }
  void SetGameMode(std::string mode) override { game::ProfileStore::WriteText("game_mode", mode); }
  // The garage launch: an interstitial when the manager is there, then the scene behind "LoadScreen".
  void load_scene(std::string sceneName) override { game::LaunchScene(sceneName); }
  void ShowGarageSpecialAd() {
    if (game::AdHooks::InstanceExists()) game::AdHooks::ShowSpecialInterstitial();
  }
  static void Describe(engine::Fields<TestGarage>& f) {
    f.Field("current_car_id", &TestGarage::current_car)
        .Operation("load_scene", &TestGarage::load_scene)
        .Operation("ShowGarageSpecialAd", &TestGarage::ShowGarageSpecialAd);
  }
};

inline void RegisterTestGarage() {
  engine::RegisterComponent<TestGarage>("TestGarage");
  engine::SceneManager::Register(game::scenes::kDriveCity, testsupport::UnusedBuildIndex(),
                                 [](engine::Scene& s) { s.CreateObject("City marker"); });
}

}  // namespace adstest
