#pragma once
// What the rewarded test drive needs of the garage: the car it shows, the game mode, and the
// launch (an interstitial if one is loaded, then the scene behind the loading screen). The
// garage's controller (game/garage) implements it beside being a component, so the test drive
// finds it on the object its field names without the ads depending on the garage.
#include <string>

namespace game {

class TestDriveGarage {
 public:
  virtual ~TestDriveGarage() = default;
  virtual int CurrentCarId() const = 0;  // the shown car
  virtual void SetGameMode(std::string mode) = 0;
  virtual void load_scene(std::string sceneName) = 0;
};

}  // namespace game
