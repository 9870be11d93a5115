#pragma once
// The chase camera of the vehicle package: follows the player car smoothly in one of four view
// modes (behind, close behind, in-car: from the bonnet's edge where the car gives a hood view,
// top). Each change of view mode tells the followed car's
// InteriorSwitch components whether the new mode is the in-car view. C on the keyboard, Y on a
// game controller, or the ChangeCamera operation (a screen button) cycles the modes.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace platform {

class VehicleController;

enum class CameraMode { Behind = 0, CloseBehind = 1, InCar = 2, Top = 3 };

class ChaseCamera : public engine::Component {
 public:
  engine::Ref<engine::Object> playerCar;  // the car followed; its vehicle controller is looked up
  CameraMode cameraMode = CameraMode::Behind;
  float distance = 6.5f, height = 2.3f;            // behind
  float closeDistance = 4.2f, closeHeight = 1.6f;  // close behind
  engine::Vec3 inCarOffset{-0.35f, 1.05f, 0.1f};   // driver's eye, in the car's frame
  float topHeight = 22;                            // top view
  float followSharpness = 6;                       // how fast the camera catches up (1/s)
  float rotationSharpness = 5;
  bool useInput = true;                            // cycle the view with C / Y
  // A sense of speed behind the car: the view widens with speed (from fieldOfView at rest to
  // topSpeedFieldOfView at the car's top speed) and shakes a little near the top.
  float fieldOfView = 60, topSpeedFieldOfView = 74;
  float topSpeedShake = 0.035f;                    // metres at the top speed

  static void Describe(engine::Fields<ChaseCamera>& f);
  void OnStart() override;
  void OnFrame() override;
  void OnLateFrame() override;

  // Follows `car` from now on (snapping behind it). Null stops following.
  void SetPlayerCar(engine::Object* car);
  engine::Object* currentPlayerCar() const { return playerCar.Get(); }
  VehicleController* playerController() const;
  // Next view mode, and a chosen one (0 behind, 1 close behind, 2 in-car, 3 top).
  void ChangeCamera();
  void ChangeCameraMode(int mode);
  // Puts the camera where the current mode wants it at once.
  void Snap();

 private:
  void Place(float k, float kr);
  void SpeedEffects(float dt);
  float shakeClock_ = 0;
  void NotifyInterior();
  bool snapped_ = false;
  bool notified_ = false;
};

}  // namespace platform
