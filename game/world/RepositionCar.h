#pragma once
// Recovery: the button of the city screen lifts the local player's car out of a bad spot, two
// units up, one along +z and two back against the camera's view, stopped. A one-second lock
// keeps repeated presses from moving it again at once.
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "platform/vehicle/VehicleController.h"

namespace game {

class RepositionCar : public engine::Component {
 public:
  bool isRepoPressed = false;
  float counterForReposition = 0;
  engine::Ref<platform::VehicleController> myCar;

  void RepositionPlayer();
  void GetVehicles();
  void Unfrze();
  void OnFrame() override;
  static void Describe(engine::Fields<RepositionCar>& f);
};

}  // namespace game
