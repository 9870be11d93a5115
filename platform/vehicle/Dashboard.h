#pragma once
// The dashboard: speed, gear and rpm of the car on display, on texts and a filled rpm bar (and a
// nitro bar). It shows the chase camera's car, or else the last car created that is the local
// player's (another player's copy is never taken).
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace platform {

class VehicleController;

class Dashboard : public engine::Component {
 public:
  engine::Ref<engine::Text> speedText, gearText, rpmText;
  engine::Ref<engine::Image> rpmBar, nitroBar;
  engine::Ref<VehicleController> car;
  engine::Ref<class ChaseCamera> chaseCamera;  // the scene's one when not set


  static void Describe(engine::Fields<Dashboard>& f);
  void OnAwake() override;
  void OnStart() override;
  void OnLateFrame() override;

  // The texts as shown: "87 km/h", "3" / "R" / "N" while shifting, "4200 rpm".
  static std::string SpeedText(const VehicleController& c);
  static std::string GearText(const VehicleController& c);
};

}  // namespace platform
