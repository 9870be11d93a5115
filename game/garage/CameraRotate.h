#pragma once
// The garage view: a single finger (or the mouse where there is no touch screen) swiping left or
// right turns the target, the view's pivot, by a fixed step per moved frame. The animator on
// the same object moves the view close to the wheels and back.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/render/Animator.h"

namespace game {

class CameraRotate : public engine::Component {
 public:
  engine::Ref<engine::Object> target;
  float speed = 5;
  engine::Vec3 _localRotation{0, 0, 0};  // x: the target heading in degrees
  float _cameraDistance = 5;
  float _mouseCoordX = 0, _mouseOldCoordX = 0;
  float MouseSensitivity = 5;  // degrees per moved frame: half of it
  float OrbitSpeed = 100;
  float OldMouseX = 0;
  bool CameraDisabled = false;
  engine::Vec3 fp{0, 0, 0};
  engine::Vec3 lp{0, 0, 0};  // last finger position, screen pixels
  float dragDistance = 0;
  bool working = true;
  engine::Ref<engine::Animator> animator;

  void OnStart() override;
  void OnFrame() override;
  void ShowRimsAnimation(bool show_rims);

  static void Describe(engine::Fields<CameraRotate>& f);

 private:
  bool mouseDown_ = false;  // the mouse stands in for a finger on screens without touch
};

// Moves its object between two local poses as the animator on it enters the states that show
// the wheels ("ShowRims", "Rims") and the ones that leave them ("HideRims", "Idle").
class GarageCameraPoses : public engine::Component {
 public:
  engine::Vec3 idlePosition{0, 0, 0};
  engine::Vec3 idleRotation{0, 0, 0};  // Euler degrees
  engine::Vec3 rimsPosition{0, 0, 0};
  engine::Vec3 rimsRotation{0, 0, 0};

  void OnStart() override;
  void OnLateFrame() override;

  static void Describe(engine::Fields<GarageCameraPoses>& f);

 private:
  std::string state_;
  engine::Vec3 fromPosition_{0, 0, 0};
  engine::Quat fromRotation_{1, 0, 0, 0};
};

}  // namespace game
