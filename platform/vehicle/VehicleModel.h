#pragma once
// The parts of a car's driving model, each a pure function over a small struct: the inputs
// every driver writes (the player's controls, an AI, the network), the drivetrain (gearbox,
// engine speed, torque), the brakes of one wheel, the steering and the assists. The vehicle
// controller reads the car's state, calls these and hands the results to the wheels.
#include <vector>

#include "engine/core/Math.h"

namespace platform {

// What a driver asks of the car: pedals and handbrake 0..1, steering -1..1 (right positive).
// Written by whoever drives the car: the local player's controls, the AI, the network.
struct VehicleInputs {
  float gasInput = 0, brakeInput = 0, steerInput = 0, handbrakeInput = 0, boostInput = 0;
  float clutchInput = 0, idleInput = 0, fuelInput = 1;
  void Release() { gasInput = brakeInput = steerInput = handbrakeInput = boostInput = 0; }
};

// ---- drivetrain

struct GearboxSpec {
  const std::vector<float>* ratios = nullptr;  // forward gears, first up
  float shiftDelay = 0.2f;    // seconds without drive while the gear changes
  float shiftUpRPM = 6300, shiftDownRPM = 3000;
  float settle = 0.6f;        // seconds after a shift before the next automatic one
  bool semiAutomatic = false;
};

struct GearboxState {
  int currentGear = 0;
  bool changingGear = false;
  int pendingGear = 0;
  float shiftTimer = 0;
  float sinceShift = 10;
};

// Starts a shift one gear up or down; false when there is no such gear or a shift is on.
bool RequestShift(GearboxState& g, const GearboxSpec& box, int by);
// One step of the gearbox at the engine speed the road gives in the current gear; returns the
// clutch (1 while a shift is on). Automatic shifts follow the road, not a spinning wheel.
float GearboxStep(GearboxState& g, const GearboxSpec& box, bool forward, float roadRPM, float gas, float dt);

struct EngineSpec {
  float torque = 260;  // N m at the peak
  float minRPM = 800, maxRPM = 7000, peakRPM = 4500;
  // Drag of a closed throttle at the crank, as a share of the peak torque at the top rpm (the
  // engine braking a lifted foot feels).
  float engineBraking = 1.0f;
};

// Share of the peak torque the engine gives at rpm (0 at and past the top).
float TorqueCurve(const EngineSpec& e, float rpm);
// The engine's drag at rpm with the throttle closed: a negative crank torque.
float EngineDrag(const EngineSpec& e, float rpm, float throttle);

// ---- brakes

struct WheelBrakeIn {
  float brake = 0, handbrake = 0;  // 0..1
  float brakeTorque = 1200, handbrakeTorque = 3000;
  bool rear = false;
  bool abs = true;
  bool touching = false;
  float forwardSlip = 0;    // the wheel's slip ratio, signed with the road
  float speedKmh = 0;       // the car's, along its heading
};

// Brake torque of one wheel: more on the front axle the car leans onto, ABS easing a wheel that
// locks under the foot brake, the handbrake on the rear wheels (on all four at a standstill).
float WheelBrake(const WheelBrakeIn& in);

// ---- steering

struct SteerIn {
  float input = 0;           // -1..1
  float speedKmh = 0;        // along the heading
  float maxAngle = 38, highSpeedAngle = 9, highSpeedAt = 140;
  float slipDeg = 0;         // the body's slip angle, for counter-steering
  float counterSteer = 0;    // share of it steered against
  bool onWheels = true;
  bool forward = true;
};

// The front wheels' angle in degrees: less lock at speed; presets that counter-steer turn into
// a slide.
float SteerAngle(const SteerIn& in);

// ---- assists

struct SteerHelpIn {
  engine::Vec3 velocity{0, 0, 0}, forward{0, 0, 1}, up{0, 1, 0};
  float strength = 0;  // 1/s-ish: how hard the velocity is pulled towards the heading
  float dt = 0.02f;
};
// The velocity turned towards the heading (reversing: towards the tail).
engine::Vec3 SteerHelp(const SteerHelpIn& in);

struct YawHoldIn {
  float yaw = 0;        // rad/s about up
  float wanted = 0;     // rad/s the wheels ask for
  float strength = 0;
  float dt = 0.02f;
};
// The yaw rate after holding it to what the wheels ask (only ever damping, never adding).
float YawHold(const YawHoldIn& in);

// Traction control: never more drive than the tyre can put down, less while it spins.
float TractionLimit(float motor, float tyreGripTorque, float forwardSlip);

}  // namespace platform
