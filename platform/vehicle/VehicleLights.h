#pragma once
// The car's lamps: shows the objects of each kind while the controller's state asks for them
// (low and high beam, brake lights while braking, reverse lights in reverse, the indicators
// blinking at 1.5 Hz).
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace platform {

class VehicleController;

class VehicleLights : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Object>> lowBeams, highBeams, brakeLights, reverseLights, leftIndicators, rightIndicators;

  static void Describe(engine::Fields<VehicleLights>& f);
  void OnLateFrame() override;

 private:
  float clock_ = 0;
};

}  // namespace platform
