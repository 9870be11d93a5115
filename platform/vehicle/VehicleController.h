#pragma once
// The vehicle controller of a drivable car: it turns driving inputs into the torques and
// steering angles of the car's four wheel colliders through an engine, a gearbox, brakes with
// ABS, traction control, a steering assist and nitro, shaped by the run's driving-behaviour
// preset. Inputs come from the local player's controls (keyboard, game controller, on-screen
// controls) while it can be controlled, or from code (AI, the network) once switched to
// outside inputs.
//
// Each physics step the controller's work runs after every component's own physics-step call,
// so what game code sets in its physics step (a handbrake hold, streamed inputs) is what the
// car drives with in that step.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "platform/vehicle/Odometer.h"
#include "platform/vehicle/VehicleModel.h"

namespace platform {

enum class IndicatorsOn { Off = 0, Right = 1, Left = 2, All = 3 };
enum class WheelDrive { FWD = 0, RWD = 1, AWD = 2 };

// Who writes a car's inputs this frame.
enum class InputSource { Player, Outside, Nobody };

// The driving inputs (gasInput, brakeInput, steerInput, handbrakeInput, boostInput,
// clutchInput, idleInput, fuelInput) are the car's VehicleInputs: one struct that the player's
// controls, an AI or the network write. The two switches say who that is.
class VehicleController : public engine::Component, public VehicleInputs {
 public:
  // ---- control: who writes the inputs (see source())
  bool canControl = true;           // the local player's controls may drive it
  bool externalController = false;  // code (the AI, the network) writes the inputs instead

  // ---- designer: the car
  engine::Ref<engine::WheelCollider> frontLeftWheel, frontRightWheel, rearLeftWheel, rearRightWheel;
  WheelDrive wheelDrive = WheelDrive::RWD;
  engine::Vec3 centerOfMass{0, 0, 0};  // given to the body on start, in its local frame
  bool useCenterOfMass = false;

  float engineTorque = 260;      // N m at the crank, at the torque peak
  float minEngineRPM = 800;
  float maxEngineRPM = 7000;
  float peakTorqueRPM = 4500;
  float brakeTorque = 1200;      // N m per wheel at full brake
  float handbrakeTorque = 3000;  // N m per rear wheel
  float maxSpeed = 220;          // km/h; no drive torque at or above it
  float maxSteerAngle = 38;      // degrees, at a standstill
  float highSpeedSteerAngle = 9;  // degrees, at highSpeedSteerAngleAtSpeed and above
  float highSpeedSteerAngleAtSpeed = 140;  // km/h
  float steerHelperLinearVelStrength = 0.1f;   // pulls the velocity towards the heading
  float steerHelperAngularVelStrength = 0.1f;  // damps spinning about the vertical
  bool ABS = true, TCS = true, ESP = true;     // the car's own assists (custom preset)
  float downForce = 0.4f;        // N per (m/s)^2
  float airDrag = 0.38f;         // N per (m/s)^2

  // Gearbox: forward ratios from first gear up, then the final drive.
  std::vector<float> gearRatios{3.3f, 2.15f, 1.55f, 1.2f, 0.98f, 0.82f};
  float finalRatio = 3.7f;
  float reverseRatio = 3.4f;
  float gearShiftingDelay = 0.2f;   // seconds without drive while the gear changes
  float gearShiftUpRPM = 6300;
  float gearShiftDownRPM = 3000;
  bool semiAutomaticGear = false;   // the player shifts (T up, G down); the clutch stays automatic

  // Nitro: `nitro` is what is left of `nitroCapacity`; boosting burns nitroConsumption a second
  // and adds nitroTorque to the engine; it refills slowly when not used.
  bool nitroEnabled = false;
  float nitroCapacity = 100;
  float nitro = -1;  // -1: full on start
  float nitroTorque = 0.6f;  // × engine torque, added
  float nitroConsumption = 50;
  float nitroRegeneration = 5;

  float engineBraking = 1.0f;
  engine::Vec3 hoodView{0, 0, 0};  // the in-car view's eye at the bonnet's edge, in the car's frame (0: none)  // closed-throttle drag, × engine torque at the top rpm

  // ---- state the network streams with the inputs
  bool engineRunning = true;
  bool lowBeamHeadLightsOn = false, highBeamHeadLightsOn = false;
  IndicatorsOn indicatorsOn = IndicatorsOn::Off;

  // ---- gearbox state
  int currentGear = 0;  // index into gearRatios
  int direction = 1;    // 1 forward, -1 reverse
  bool changingGear = false;

  // ---- read-only, refreshed every physics step
  float speed = 0;      // km/h, the body's speed
  float engineRPM = 0;
  int gear = 1;         // shown gear: 1.. forward, -1 reverse
  engine::Vec3 position{0, 0, 0};
  Odometer odometer;  // the distance driven, kept in the profile

  static void Describe(engine::Fields<VehicleController>& f);

  void OnAwake() override;
  void OnStart() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;

  // The physics work of one step (called by the scene's vehicle system).
  void DriveStep(float dt);

  // Operations bound to UI and keys.
  void GearShiftUp();
  void GearShiftDown();
  void ToggleLowBeam() { lowBeamHeadLightsOn = !lowBeamHeadLightsOn; }
  void ToggleHighBeam() { highBeamHeadLightsOn = !highBeamHeadLightsOn; }
  void SetIndicators(int state);  // 0 off, 1 right, 2 left, 3 all
  // Puts the car back on its wheels where it is: upright, facing the way it faced, standing on
  // what is under it, at rest (the R key).
  void ResetUpright();
  void SetCanControl(bool on) { canControl = on; }
  void SetExternalController(bool on) { externalController = on; }
  InputSource source() const {
    return externalController ? InputSource::Outside : canControl ? InputSource::Player : InputSource::Nobody;
  }
  VehicleInputs& inputs() { return *this; }
  const VehicleInputs& inputs() const { return *this; }

  // Raised when a vehicle controller starts (a car was created and is about to drive).
  static engine::Event<VehicleController&>& Created();

  engine::Rigidbody* rigid() const { return rigid_.Get(); }
  // Signed speed along the car's forward axis, km/h.
  float forwardSpeed() const { return forwardSpeed_; }
  std::vector<engine::WheelCollider*> wheels() const;  // FL, FR, RL, RR; the ones set
  bool isGrounded() const;  // two or more wheels on the ground
  // The brakes hold the car where it stands: it came to rest with no pedal asking it to move,
  // and none has since.
  bool holding() const { return holding_; }
  const char* behaviorName() const;

 private:
  void ApplyGrip(engine::WheelCollider& w, int index, const struct DrivingBehavior& b, float handbrake);
  GearboxSpec gearboxSpec() const;
  EngineSpec engineSpec() const;

  engine::Ref<engine::Rigidbody> rigid_;
  float forwardSpeed_ = 0;
  float shiftTimer_ = 0;
  float sinceShift_ = 10;
  int pendingGear_ = 0;
  float reverseTimer_ = 0;
  float nitroIdle_ = 0;
  float indicatorClock_ = 0;
  bool holding_ = false;
  // The wheels' own grip, captured on start, which presets and the handbrake scale.
  struct Grip {
    float forward = 1, sideways = 1;
  };
  Grip grip_[4];
  bool gripCaptured_ = false;
};

// Runs every vehicle controller's physics work once per physics step, after the components'
// own physics-step calls.
class VehicleSystem : public engine::SceneSystem {
 public:
  void Add(VehicleController* c);
  void Remove(VehicleController* c);
  void PhysicsStep(float dt) override;
  const std::vector<VehicleController*>& controllers() const { return controllers_; }

 private:
  std::vector<VehicleController*> controllers_;
  std::vector<VehicleController*> running_;
};

}  // namespace platform
