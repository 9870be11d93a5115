#pragma once
// The vehicle package's settings for the run: the driving-behaviour preset every car drives
// with and the steering scheme of the on-screen controls. Not persisted: a new run starts from
// the defaults. Scene reloads keep them (the city's behaviour menu reloads the scene).
#include <functional>

namespace engine {
class Object;
}

namespace platform {

// What a driving-behaviour preset changes on top of each car's own values. Every scale is 1
// and every flag is the car's own in the custom preset.
struct DrivingBehavior {
  const char* name;
  float torque;              // engine torque ×
  float forwardGrip;         // tyre grip along the rolling direction ×
  float sidewaysGrip;        // tyre grip across it ×
  float rearSidewaysGrip;    // further × on the rear axle (below 1: the tail steps out)
  float steerHelper;         // the car's steering assist strengths ×
  float counterSteer;        // 0..1: share of the rear axle's slip angle steered against
  bool abs, tcs, esp;        // brake and traction assists
  float angularDrag;         // the body's turning damping while on its wheels
  float downForce;           // the car's down force ×
  float handbrakeRearGrip;   // rear sideways grip × at full handbrake
  bool useCarAssists;        // custom: abs, tcs and esp come from the car
};

enum BehaviorType { kSimulator = 0, kRacing = 1, kSemiArcade = 2, kDrift = 3, kFun = 4, kCustom = 5 };
enum ControllerType { kTouchButtons = 0, kTilt = 1, kSteeringWheel = 2 };

struct VehicleSettings {
  static constexpr int kBehaviorCount = 6;
  static constexpr int kControllerTypeCount = 3;

  int behaviorType = kSemiArcade;    // 0 simulator, 1 racing, 2 semi-arcade, 3 drift, 4 fun, 5 custom
  int controllerType = kTouchButtons;  // 0 on-screen buttons, 1 tilt, 2 steering wheel
  // The on-screen controls show once a finger has touched the screen (a phone shows them from
  // its first tap); a settings choice may show them before that, on a desktop too.
  bool touchControlsForced = false;

  // Whether a car is another player's copy (the online layer installs it). Dashboards skip
  // such cars and engine sounds fall silent on them; unset, every car is the local player's.
  std::function<bool(const engine::Object& car)> isRemoteCopy;

  // The run's settings; a new engine starts them afresh.
  static VehicleSettings& Get();

  // Out-of-range values are refused (false) and change nothing.
  bool SetBehaviorType(int index);
  bool SetControllerType(int type);

  const DrivingBehavior& behavior() const { return Behavior(behaviorType); }
  static const DrivingBehavior& Behavior(int index);  // clamped to 0..5
  bool IsRemoteCopy(const engine::Object& car) const { return isRemoteCopy && isRemoteCopy(car); }
};

}  // namespace platform
