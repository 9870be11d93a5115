/*
 * Turns a target about the vertical axis as the player drags, and moves a camera between two
 * garage poses. CameraRotate gathers touch or mouse movement into a heading, _localRotation.x, and
 * eases the target towards it each frame; it also sets the animator triggers for the rims view.
 * GarageCameraPoses follows an animator's state in the late frame and blends from where the camera
 * stood to the pose that state calls for.
 */
#include "game/garage/CameraRotate.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"

namespace game {

using engine::Quat;
using engine::Vec3;

namespace {
// The normalised linear blend of two rotations, along the shorter way round.
Quat Nlerp(const Quat& from, Quat to, float t) {
  // A quaternion and its negative are the same rotation, so when the dot product is negative,
  // flipping one end gives the shorter path.
  if (glm::dot(from, to) < 0) to = -to;
  Quat q(from.w + (to.w - from.w) * t, from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
         from.z + (to.z - from.z) * t);
  // Between its ends the blend of two unit quaternions is shorter than 1 and has to be scaled back
  // to be a rotation.
  return glm::normalize(q);
}
}  // namespace

void CameraRotate::Describe(engine::Fields<CameraRotate>& f) {
  using C = CameraRotate;
  f.Field("target", &C::target)
      .Field("speed", &C::speed)
      .Field("_localRotation", &C::_localRotation)
      .Field("_cameraDistance", &C::_cameraDistance)
      .Field("_mouseCoordX", &C::_mouseCoordX)
      .Field("_mouseOldCoordX", &C::_mouseOldCoordX)
      .Field("MouseSensitivity", &C::MouseSensitivity)
      .Field("OrbitSpeed", &C::OrbitSpeed)
      .Field("OldMouseX", &C::OldMouseX)
      .Field("CameraDisabled", &C::CameraDisabled)
      .Field("fp", &C::fp)
      .Field("lp", &C::lp)
      .Field("dragDistance", &C::dragDistance)
      .Field("working", &C::working)
      .Field("animator", &C::animator)
      .Operation("ShowRimsAnimation", &C::ShowRimsAnimation);
}

void CameraRotate::OnStart() {
  dragDistance = float(engine::Screen::height() * 15 / 100);
  animator = GetComponent<engine::Animator>();
}

void CameraRotate::OnFrame() {
  using engine::Input;
  using engine::TouchPhase;
  // The step is fixed for each movement, however far the pointer went: a sensitivity of 4 shifts
  // the heading by 2.
  const float step = 0.5f * MouseSensitivity;
  auto moved = [&](engine::Vec2 p) {
    // Left lowers the heading; right, or straight up or down, raises it.
    _localRotation.x += lp.x > p.x ? -step : step;
    lp = {p.x, p.y, 0};
  };
  const auto& touches = Input::touches();
  if (touches.empty()) {
    // No touch screen under the pointer: the mouse's left button is the one finger.
    if (Input::GetMouseButtonDown(0)) {
      mouseDown_ = true;
      // Starting from the press point keeps the first movement from being compared with the end of
      // an earlier drag.
      if (working) lp = {Input::mousePosition().x, Input::mousePosition().y, 0};
    } else if (Input::GetMouseButton(0) && mouseDown_) {
      engine::Vec2 d = Input::mouseDelta();
      // A mouse held still must be left out, since moved() raises the heading when x has not
      // changed.
      if (working && (d.x != 0 || d.y != 0)) moved(Input::mousePosition());
    } else {
      mouseDown_ = false;
    }
  } else if (touches.size() == 1 && working) {
    const engine::Touch& t = touches.front();
    if (t.phase == TouchPhase::Began) lp = {t.position.x, t.position.y, 0};
    else if (t.phase == TouchPhase::Moved) moved(t.position);
  }

  if (!target) return;
  const Quat want = engine::AngleAxis(_localRotation.x, engine::kUp);
  // The cap makes a long frame land on the wanted heading instead of passing it: at an OrbitSpeed
  // of 10, 0.02 seconds covers a fifth of the way, while 0.25 seconds would give 2.5 and is cut to
  // 1.
  const float blend = std::min(engine::Time::deltaTime() * OrbitSpeed, 1.0f);
  target->transform().SetRotation(Nlerp(target->transform().rotation(), want, blend));
}

void CameraRotate::ShowRimsAnimation(bool show_rims) {
  if (animator) animator->SetTrigger(show_rims ? "ShowRims" : "HideRims");
}

// ---- GarageCameraPoses -----------------------------------------------------------------------

void GarageCameraPoses::Describe(engine::Fields<GarageCameraPoses>& f) {
  f.Field("idlePosition", &GarageCameraPoses::idlePosition)
      .Field("idleRotation", &GarageCameraPoses::idleRotation)
      .Field("rimsPosition", &GarageCameraPoses::rimsPosition)
      .Field("rimsRotation", &GarageCameraPoses::rimsRotation);
}

void GarageCameraPoses::OnStart() {
  transform().SetLocalPosition(idlePosition);
  transform().SetLocalRotation(engine::QuatFromEuler(idleRotation));
}

void GarageCameraPoses::OnLateFrame() {
  auto* animator = GetComponent<engine::Animator>();
  if (!animator) return;
  const std::string& state = animator->currentState();
  // A new state takes the present pose as the start of its blend, so a change halfway through a
  // move carries on from there without a jump.
  if (state != state_) {
    state_ = state;
    fromPosition_ = transform().localPosition();
    fromRotation_ = transform().localRotation();
  }
  const bool towardsRims = state == "ShowRims" || state == "Rims";
  const bool moving = state == "ShowRims" || state == "HideRims";
  // Outside the two moving states t is 1, which holds the camera on its pose; during a move it is
  // the animation's progress, clamped so that the camera stays between the two ends.
  float t = moving ? std::clamp(animator->normalizedTime(), 0.0f, 1.0f) : 1.0f;
  // A quarter of the way through, t becomes 0.25 * 0.25 * 2.5, about 0.16; 0, one half and 1 stay
  // as they are.
  t = t * t * (3 - 2 * t);  // ease in and out
  const Vec3 toPosition = towardsRims ? rimsPosition : idlePosition;
  const Quat toRotation = engine::QuatFromEuler(towardsRims ? rimsRotation : idleRotation);
  transform().SetLocalPosition(fromPosition_ + (toPosition - fromPosition_) * t);
  transform().SetLocalRotation(Nlerp(fromRotation_, toRotation, t));
}

}  // namespace game
