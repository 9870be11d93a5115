/*
 * Moves a camera after a car, easing position and rotation towards a pose that depends on the view
 * mode. OnLateFrame drives it: Place computes the pose and goes part of the way, then SpeedEffects
 * widens the view and adds a tremble on top. Snap is the same Place with full steps, used when the
 * car or mode changes so the view doesn't sweep across the scene. Those changes also pass through
 * NotifyInterior, which tells the car's components whether the eye is inside.
 */
#include "platform/vehicle/ChaseCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/InputMap.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "platform/vehicle/InteriorSwitch.h"
#include "platform/vehicle/VehicleController.h"

namespace platform {

using engine::Quat;
using engine::Vec3;

namespace {
// Rotation whose +z looks along dir, with up as near `up` as it can be (the engine's look rule).
Quat LookRotation(Vec3 dir, Vec3 up) {
  // The direction must not have zero length. If it is nearly parallel to `up`, the cross product
  // below would vanish and the rotation would be invalid, so another axis stands in: world forward
  // when looking almost straight up or down, world up otherwise.
  dir = glm::normalize(dir);
  if (std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f) up = std::abs(dir.y) < 0.9f ? engine::kUp : engine::kForward;
  Vec3 right = glm::normalize(glm::cross(up, dir));
  Vec3 realUp = glm::cross(dir, right);
  return glm::quat_cast(glm::mat3(right, realUp, dir));
}
}  // namespace

void ChaseCamera::Describe(engine::Fields<ChaseCamera>& f) {
  f.Field("playerCar", &ChaseCamera::playerCar)
      .Field("cameraMode", &ChaseCamera::cameraMode)
      .Field("distance", &ChaseCamera::distance)
      .Field("height", &ChaseCamera::height)
      .Field("closeDistance", &ChaseCamera::closeDistance)
      .Field("closeHeight", &ChaseCamera::closeHeight)
      .Field("inCarOffset", &ChaseCamera::inCarOffset)
      .Field("topHeight", &ChaseCamera::topHeight)
      .Field("followSharpness", &ChaseCamera::followSharpness)
      .Field("rotationSharpness", &ChaseCamera::rotationSharpness)
      .Field("useInput", &ChaseCamera::useInput)
      .Field("fieldOfView", &ChaseCamera::fieldOfView)
      .Field("topSpeedFieldOfView", &ChaseCamera::topSpeedFieldOfView)
      .Field("topSpeedShake", &ChaseCamera::topSpeedShake)
      .Operation("ChangeCamera", &ChaseCamera::ChangeCamera)
      .Operation("ChangeCameraMode", &ChaseCamera::ChangeCameraMode);
}

void ChaseCamera::OnStart() {
  // A car set in the scene file hears the starting view; one set by code heard it already.
  if (playerCar && !notified_) {
    Snap();
    NotifyInterior();
  }
}

// Null both when no car is followed and when the car has no controller, so callers must check.
VehicleController* ChaseCamera::playerController() const {
  engine::Object* car = playerCar.Get();
  return car ? car->GetComponent<VehicleController>() : nullptr;
}

void ChaseCamera::SetPlayerCar(engine::Object* car) {
  playerCar = car;
  snapped_ = false;
  if (car) {
    Snap();
    NotifyInterior();
  }
}

// The 4 is the number of CameraMode values; after Top (3) the cycle returns to Behind (0).
void ChaseCamera::ChangeCamera() { ChangeCameraMode((int(cameraMode) + 1) % 4); }

void ChaseCamera::ChangeCameraMode(int mode) {
  // Out-of-range numbers go to the nearest mode, so -1 gives Behind and 7 gives Top. The mode has
  // to be set before the two calls below, which both read it.
  cameraMode = CameraMode(std::clamp(mode, 0, 3));
  Snap();
  NotifyInterior();
}

void ChaseCamera::NotifyInterior() {
  engine::Object* car = playerCar.Get();
  if (!car) return;
  notified_ = true;
  const bool interior = cameraMode == CameraMode::InCar;
  // The cast finds the interface on components of differing types, and destroyed components still
  // in the list are passed over.
  for (auto& c : car->components())
    if (c->IsAlive())
      if (auto* s = dynamic_cast<InteriorSwitch*>(c.get())) s->Switch(interior);
}

void ChaseCamera::OnFrame() {
  // Turns off only the key and the button; ChangeCamera and ChangeCameraMode still work when
  // called.
  if (!useInput) return;
  if (engine::InputMap::Down(engine::Action::Camera) || engine::Input::GetPadButtonDown(engine::PadButton::Y)) ChangeCamera();
}

void ChaseCamera::Snap() {
  Place(1, 1);
  snapped_ = true;
}

void ChaseCamera::OnLateFrame() {
  if (!playerCar) return;
  if (!snapped_) {
    Snap();
    return;
  }
  const float dt = engine::Time::deltaTime();
  // The exponential makes the easing independent of frame rate. At sharpness 6, a 1/60 s frame
  // covers 9.5% of the gap, and two of them cover 18.1%, the same as one 1/30 s frame.
  Place(1 - std::exp(-followSharpness * dt), 1 - std::exp(-rotationSharpness * dt));
  // Must follow Place, because the tremble is an offset from the position Place has just set.
  SpeedEffects(dt);
}

void ChaseCamera::SpeedEffects(float dt) {
  auto* cam = object().GetComponent<engine::Camera>();
  VehicleController* c = playerController();
  if (!cam || !c) return;
  const float share = std::clamp(std::abs(c->forwardSpeed()) / std::max(1.0f, c->maxSpeed), 0.0f, 1.0f);
  // Squaring keeps the view nearly still at low speed: at half the top speed it widens by only a
  // quarter of the range, from 60 to 63.5 degrees. Reversing counts too, as the share uses the
  // absolute speed.
  const float wanted = fieldOfView + (topSpeedFieldOfView - fieldOfView) * share * share;
  cam->fieldOfView += (wanted - cam->fieldOfView) * (1 - std::exp(-3.0f * dt));
  // The top view still gets the changing field of view, but no tremble.
  if (cameraMode == CameraMode::Top) return;
  // Near the top speed, a small quick tremble (two sines that never line up).
  const float near = std::clamp((share - 0.85f) / 0.15f, 0.0f, 1.0f);
  shakeClock_ += dt;
  if (near <= 0) return;
  const float a = topSpeedShake * near;
  const Vec3 offset = transform().right() * (a * std::sin(shakeClock_ * 37.0f)) + transform().up() * (a * std::sin(shakeClock_ * 53.0f + 1.3f));
  transform().SetPosition(transform().position() + offset);
}

// `k` and `kr` are the fractions of the remaining position and rotation gap to close: 1 lands on
// the pose at once, 0 stays put.
void ChaseCamera::Place(float k, float kr) {
  engine::Object* car = playerCar.Get();
  if (!car) return;
  engine::Transform& t = car->transform();
  engine::Transform& me = transform();
  const Vec3 carPos = t.position();
  Vec3 flat = t.forward();
  flat.y = 0;
  // A car standing on its nose or tail has no horizontal heading to normalise, so world forward is
  // used.
  flat = glm::length(flat) < 1e-3f ? engine::kForward : glm::normalize(flat);
  // Looking where the car goes, not only where it points, keeps a sliding car in view.
  if (auto* c = car->GetComponent<VehicleController>())
    if (auto* rb = c->rigid()) {
      Vec3 v = rb->velocity();
      v.y = 0;
      // Heading counts twice as much as travel: a car sliding at 45 degrees to its nose turns the
      // view by about 15. The dot test leaves reversing out, or the camera would swing round to
      // the front.
      if (glm::length(v) > 4 && glm::dot(v, flat) > 0) flat = glm::normalize(flat * 2.0f + glm::normalize(v));
    }
  switch (cameraMode) {
    case CameraMode::InCar: {
      // Fixed to the car: no easing, or the cabin would swim around the eye. Cars that give a
      // hood view are seen from the bonnet's edge.
      const VehicleController* c = car->GetComponent<VehicleController>();
      const Vec3 eye = c && c->hoodView != Vec3(0) ? c->hoodView : inCarOffset;
      me.SetPositionAndRotation(t.TransformPoint(eye), t.rotation());
      return;
    }
    case CameraMode::Top: {
      // The tiny step back keeps the view from being exactly vertical. Passing `flat` as the up
      // vector below makes the car's heading point up the screen.
      Vec3 wanted = carPos + engine::kUp * topHeight - flat * 0.01f;
      me.SetPosition(glm::mix(me.position(), wanted, k));
      Quat look = LookRotation(glm::normalize(carPos - wanted), flat);
      me.SetRotation(glm::slerp(me.rotation(), look, kr));
      return;
    }
    case CameraMode::Behind:
    case CameraMode::CloseBehind: {
      const bool close = cameraMode == CameraMode::CloseBehind;
      float d = close ? closeDistance : distance, h = close ? closeHeight : height;
      Vec3 wanted = carPos - flat * d + engine::kUp * h;
      me.SetPosition(glm::mix(me.position(), wanted, k));
      Vec3 focus = carPos + engine::kUp * (h * 0.45f) + flat * 2.0f;
      // Aims from the eased position, not the wanted one, so the car stays framed while the camera
      // lags behind. The position must therefore be set first.
      Vec3 dir = focus - me.position();
      if (glm::length(dir) < 1e-3f) return;
      Quat look = LookRotation(glm::normalize(dir), engine::kUp);
      me.SetRotation(glm::slerp(me.rotation(), look, kr));
      return;
    }
  }
}

}  // namespace platform
