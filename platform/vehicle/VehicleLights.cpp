/*
 * Each late frame this reads the VehicleController on the same object and switches the lamp
 * objects to match its inputs and state, writing nothing back. With no controller there, the lamps
 * stay as they were.
 */
#include "platform/vehicle/VehicleLights.h"

#include <cmath>

#include "engine/core/Time.h"
#include "platform/vehicle/VehicleController.h"

namespace platform {

void VehicleLights::Describe(engine::Fields<VehicleLights>& f) {
  f.Field("lowBeams", &VehicleLights::lowBeams)
      .Field("highBeams", &VehicleLights::highBeams)
      .Field("brakeLights", &VehicleLights::brakeLights)
      .Field("reverseLights", &VehicleLights::reverseLights)
      .Field("leftIndicators", &VehicleLights::leftIndicators)
      .Field("rightIndicators", &VehicleLights::rightIndicators);
}

void VehicleLights::OnLateFrame() {
  auto* c = object().GetComponent<VehicleController>();
  if (!c) return;
  // The clock wraps at one blink period, about 0.667 s, and lamps are lit for its first half. Both
  // sides share it, so they flash in step when all are on.
  clock_ = std::fmod(clock_ + engine::Time::deltaTime(), 1 / 1.5f);
  const bool blink = clock_ < 0.5f / 1.5f;
  auto show = [](const std::vector<engine::Ref<engine::Object>>& list, bool on) {
    for (const auto& o : list)
      if (engine::Object* obj = o.Get(); obj && obj->activeSelf() != on) obj->SetActive(on);
  };
  // In reverse the pedals swap roles, so gasInput is what lights the brake lamps.
  const bool braking = (c->direction == 1 ? c->brakeInput : c->gasInput) > 0.05f;
  const auto ind = c->indicatorsOn;
  show(lowBeams, c->lowBeamHeadLightsOn || c->highBeamHeadLightsOn);
  show(highBeams, c->highBeamHeadLightsOn);
  show(brakeLights, braking);
  show(reverseLights, c->direction == -1);
  show(leftIndicators, blink && (ind == IndicatorsOn::Left || ind == IndicatorsOn::All));
  show(rightIndicators, blink && (ind == IndicatorsOn::Right || ind == IndicatorsOn::All));
}

}  // namespace platform
