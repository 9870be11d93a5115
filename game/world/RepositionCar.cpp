/*
 * Moves the local car to a spot near where it stands and stops it. RepositionPlayer finds the car
 * through GetVehicles when none is remembered, moves it, and starts a lock that OnFrame counts
 * down.
 */
#include "game/world/RepositionCar.h"

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "game/map/NavigatorPlayer.h"
#include "game/world/LocalCar.h"
#include "platform/online/NetworkObject.h"

namespace game {

// When several controllers match, the last one found is kept; when none does, myCar stays as it
// was.
void RepositionCar::GetVehicles() {
  const bool single = SingleMode();
  for (auto* c : engine::FindObjectsOfType<platform::VehicleController>()) {
    auto* net = c->object().GetComponent<platform::NetworkObject>();
    if ((net && net->IsMine()) || single) myCar = c;
  }
}

void RepositionCar::RepositionPlayer() {
  if (!myCar) GetVehicles();
  platform::VehicleController* car = myCar.Get();
  if (!car) return;
  auto* marker = car->object().GetComponent<NavigatorPlayer>();
  // A car with no marker, or a disabled one, may be moved; an enabled marker must have isMine set.
  const bool allowed = !marker || !marker->enabled() || marker->isMine;
  if (allowed && !isRepoPressed) {
    engine::Vec3 forward{0, 0, 1};
    if (engine::Camera* cam = engine::Camera::main()) forward = cam->object().transform().forward();
    // With the car at (10, 0, 20) and a view along +z, this gives (10, 2, 21) - (0, 0, 2) = (10,
    // 2, 19).
    engine::Vec3 to = car->object().transform().position() + engine::Vec3(0, 2, 1) - 2.0f * forward;
    car->object().transform().SetPosition(to);
    if (auto* body = car->rigid() ? car->rigid() : car->object().GetComponent<engine::Rigidbody>()) {
      body->SetVelocity({0, 0, 0});
      body->SetAngularVelocity({0, 0, 0});
    }
    Invoke(&RepositionCar::Unfrze, 0);
  }
  // The lock also starts when the marker refused the move, but not without a car, as the method
  // has returned by then.
  if (!isRepoPressed) {
    isRepoPressed = true;
    counterForReposition = 1;
  }
}

void RepositionCar::Unfrze() {
  platform::VehicleController* car = myCar.Get();
  if (!car) return;
  if (auto* body = car->object().GetComponent<engine::Rigidbody>()) body->constraints = engine::RigidbodyConstraints::None;
}

void RepositionCar::OnFrame() {
  if (!isRepoPressed) return;
  // At 0.02 seconds a frame, the lock of 1 lasts about 50 frames.
  counterForReposition -= engine::Time::deltaTime();
  if (counterForReposition <= 0) {
    isRepoPressed = false;
    counterForReposition = 0;
  }
}

void RepositionCar::Describe(engine::Fields<RepositionCar>& f) {
  f.Field("isRepoPressed", &RepositionCar::isRepoPressed)
      .Field("counterForReposition", &RepositionCar::counterForReposition)
      .Field("myCar", &RepositionCar::myCar)
      .Operation("RepositionPlayer", &RepositionCar::RepositionPlayer)
      .Operation("GetVehicles", &RepositionCar::GetVehicles)
      .Operation("Unfrze", &RepositionCar::Unfrze);
}

}  // namespace game
