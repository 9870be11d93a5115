#include "platform/vehicle/VehicleSettings.h"

#include <algorithm>

#include "platform/vehicle/PerRun.h"

namespace platform {
namespace {

// Simulator: the car as built, no help but ABS. Racing: stronger engine and tyres, every
// assist. Semi-arcade: forgiving grip and steering help. Drift: loose tail, counter-steering,
// no traction control. Fun: big engine, sticky tyres, strong help.
const DrivingBehavior kBehaviors[VehicleSettings::kBehaviorCount] = {
    {"Simulator", 1.00f, 1.00f, 1.00f, 1.00f, 0.0f, 0.00f, true, true, false, 0.05f, 1.0f, 0.50f, false},
    {"Racing", 1.35f, 1.30f, 1.20f, 1.00f, 1.0f, 0.00f, true, true, true, 0.10f, 2.5f, 0.55f, false},
    {"Semi-Arcade", 1.15f, 1.05f, 1.10f, 1.00f, 2.5f, 0.20f, true, true, true, 0.60f, 1.5f, 0.50f, false},
    {"Drift", 1.25f, 1.00f, 0.95f, 0.65f, 0.5f, 0.60f, true, false, false, 0.10f, 1.0f, 0.30f, false},
    {"Fun", 1.90f, 1.60f, 1.30f, 1.05f, 3.0f, 0.30f, true, true, true, 1.00f, 2.0f, 0.50f, false},
    {"Custom", 1.00f, 1.00f, 1.00f, 1.00f, 1.0f, 0.00f, true, true, true, 0.05f, 1.0f, 0.50f, true},
};

}  // namespace

VehicleSettings& VehicleSettings::Get() { return detail::PerRun<VehicleSettings>(); }

bool VehicleSettings::SetBehaviorType(int index) {
  if (index < 0 || index >= kBehaviorCount) return false;
  behaviorType = index;
  return true;
}

bool VehicleSettings::SetControllerType(int type) {
  if (type < 0 || type >= kControllerTypeCount) return false;
  controllerType = type;
  return true;
}

const DrivingBehavior& VehicleSettings::Behavior(int index) {
  return kBehaviors[std::clamp(index, 0, kBehaviorCount - 1)];
}

}  // namespace platform
