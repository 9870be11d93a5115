/*
 * Ties each component type of the package to the name a scene file uses for it. Registration has
 * to come before a scene that uses these names is loaded.
 */
#include "platform/vehicle/Register.h"

#include "engine/core/Reflect.h"
#include "platform/vehicle/ChaseCamera.h"
#include "platform/vehicle/Dashboard.h"
#include "platform/vehicle/EngineSound.h"
#include "platform/vehicle/MobileControls.h"
#include "platform/vehicle/VehicleAIDriver.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/VehicleLights.h"
#include "platform/vehicle/VehicleWheel.h"
#include "platform/vehicle/WaypointsContainer.h"

namespace platform {
void RegisterVehicleComponents() {
  using engine::RegisterComponent;
  // The strings are what scenes are matched against, so renaming a class leaves them alone, while
  // changing a string breaks the scenes that hold the old one.
  RegisterComponent<VehicleController>("VehicleController");
  RegisterComponent<ChaseCamera>("ChaseCamera");
  RegisterComponent<WaypointsContainer>("WaypointsContainer");
  RegisterComponent<VehicleAIDriver>("VehicleAIDriver");
  RegisterComponent<VehicleWheel>("VehicleWheel");
  RegisterComponent<VehicleLights>("VehicleLights");
  RegisterComponent<EngineSound>("EngineSound");
  RegisterComponent<EngineSoundSwitcher>("EngineSoundSwitcher");
  RegisterComponent<Dashboard>("Dashboard");
  RegisterComponent<MobileControls>("MobileControls");
  RegisterComponent<ControlButton>("ControlButton");
  RegisterComponent<SteeringWheel>("SteeringWheel");
}
}  // namespace platform
