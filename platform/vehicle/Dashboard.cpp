/*
 * Copies a car's speed, gear, rpm and nitro onto UI texts and bars once per frame. The car comes
 * from two sources: a creation event subscribed to in OnAwake remembers the latest local car, and
 * OnLateFrame replaces it with the chase camera's car when that has a controller. Widgets left
 * unset are skipped.
 */
#include "platform/vehicle/Dashboard.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "platform/vehicle/ChaseCamera.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/VehicleSettings.h"

namespace platform {

void Dashboard::Describe(engine::Fields<Dashboard>& f) {
  f.Field("speedText", &Dashboard::speedText)
      .Field("gearText", &Dashboard::gearText)
      .Field("rpmText", &Dashboard::rpmText)
      .Field("rpmBar", &Dashboard::rpmBar)
      .Field("nitroBar", &Dashboard::nitroBar)
      .Field("car", &Dashboard::car)
      .Field("chaseCamera", &Dashboard::chaseCamera);
}

void Dashboard::OnAwake() {
  // The callback holds a reference it can test, not a bare `this`, so a call arriving after the
  // dashboard is gone does nothing.
  engine::Ref<Dashboard> self(this);
  VehicleController::Created().Subscribe(*this, [self](VehicleController& c) {
    if (!self || VehicleSettings::Get().IsRemoteCopy(c.object())) return;
    self->car = &c;
  });
}

void Dashboard::OnStart() {
  if (!chaseCamera) chaseCamera = object().scene().FindObjectOfType<ChaseCamera>();
}

std::string Dashboard::SpeedText(const VehicleController& c) {
  // Reversing shows as a positive speed: -12.4 reads "12 km/h".
  return std::to_string(int(std::lround(std::abs(c.forwardSpeed())))) + " km/h";
}

std::string Dashboard::GearText(const VehicleController& c) {
  // Reverse is tested first, so "R" stays up even during a gear change. currentGear counts from
  // zero, hence the + 1 below.
  if (c.direction == -1) return "R";
  if (c.changingGear) return "N";
  return std::to_string(c.currentGear + 1);
}

void Dashboard::OnLateFrame() {
  // The car the player watches wins over the last one created.
  if (ChaseCamera* cam = chaseCamera.Get())
    if (VehicleController* followed = cam->playerController()) car = followed;
  VehicleController* c = car.Get();
  if (!c) return;
  if (speedText) speedText->text = SpeedText(*c);
  if (gearText) gearText->text = GearText(*c);
  // Rounds to the nearest hundred so the digits don't flicker: 4237 shows as 4200.
  if (rpmText) rpmText->text = std::to_string(int(std::lround(c->engineRPM / 100) * 100)) + " rpm";
  if (rpmBar) rpmBar->fillAmount = std::clamp(c->engineRPM / std::max(1.0f, c->maxEngineRPM), 0.0f, 1.0f);
  // The capacity test also guards the division; with nitro off or no capacity the bar is empty.
  if (nitroBar) nitroBar->fillAmount = c->nitroEnabled && c->nitroCapacity > 0 ? std::clamp(c->nitro / c->nitroCapacity, 0.0f, 1.0f) : 0.0f;
}

}  // namespace platform
