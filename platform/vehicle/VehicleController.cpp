/*
 * Simulates a car on four wheel colliders and a rigid body. OnFrame fills the inputs from the
 * player, or leaves them to outside code. VehicleSystem then calls DriveStep each physics step,
 * which turns those inputs into wheel torques, steering angles and forces on the body. The
 * formulas for gearbox, engine, brakes and steering are plain functions fed from here, with the
 * state between steps kept in this class. The driving behaviour from VehicleSettings scales grip,
 * torque and assists, and is read anew each step.
 */
#include "platform/vehicle/VehicleController.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "engine/core/Input.h"
#include "engine/core/InputMap.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "platform/vehicle/PerRun.h"
#include "platform/vehicle/PlayerControls.h"
#include "platform/vehicle/VehicleSettings.h"

namespace platform {

using engine::Vec3;

namespace {

constexpr float kDrivelineEfficiency = 0.85f;
constexpr float kReverseMaxSpeed = 35;  // km/h
constexpr float kPi = 3.14159265f;
constexpr float kHoldBelowKmh = 1;  // slower than this with no pedal down, the brakes hold the car

}  // namespace

void VehicleController::Describe(engine::Fields<VehicleController>& f) {
  f.Field("canControl", &VehicleController::canControl)
      .ReadOnly("odometer", [](const VehicleController& c) { return c.odometer.distance; })
      .Field("externalController", &VehicleController::externalController)
      .Field("frontLeftWheel", &VehicleController::frontLeftWheel)
      .Field("frontRightWheel", &VehicleController::frontRightWheel)
      .Field("rearLeftWheel", &VehicleController::rearLeftWheel)
      .Field("rearRightWheel", &VehicleController::rearRightWheel)
      .Field("wheelDrive", &VehicleController::wheelDrive)
      .Field("centerOfMass", &VehicleController::centerOfMass)
      .Field("useCenterOfMass", &VehicleController::useCenterOfMass)
      .Field("engineTorque", &VehicleController::engineTorque)
      .Field("minEngineRPM", &VehicleController::minEngineRPM)
      .Field("maxEngineRPM", &VehicleController::maxEngineRPM)
      .Field("peakTorqueRPM", &VehicleController::peakTorqueRPM)
      .Field("brakeTorque", &VehicleController::brakeTorque)
      .Field("handbrakeTorque", &VehicleController::handbrakeTorque)
      .Field("maxSpeed", &VehicleController::maxSpeed)
      .Field("maxSteerAngle", &VehicleController::maxSteerAngle)
      .Field("highSpeedSteerAngle", &VehicleController::highSpeedSteerAngle)
      .Field("highSpeedSteerAngleAtSpeed", &VehicleController::highSpeedSteerAngleAtSpeed)
      .Field("steerHelperLinearVelStrength", &VehicleController::steerHelperLinearVelStrength)
      .Field("steerHelperAngularVelStrength", &VehicleController::steerHelperAngularVelStrength)
      .Field("ABS", &VehicleController::ABS)
      .Field("TCS", &VehicleController::TCS)
      .Field("ESP", &VehicleController::ESP)
      .Field("downForce", &VehicleController::downForce)
      .Field("airDrag", &VehicleController::airDrag)
      .Field("gearRatios", &VehicleController::gearRatios)
      .Field("finalRatio", &VehicleController::finalRatio)
      .Field("reverseRatio", &VehicleController::reverseRatio)
      .Field("gearShiftingDelay", &VehicleController::gearShiftingDelay)
      .Field("gearShiftUpRPM", &VehicleController::gearShiftUpRPM)
      .Field("gearShiftDownRPM", &VehicleController::gearShiftDownRPM)
      .Field("semiAutomaticGear", &VehicleController::semiAutomaticGear)
      .Field("nitroEnabled", &VehicleController::nitroEnabled)
      .Field("nitroCapacity", &VehicleController::nitroCapacity)
      .Field("nitro", &VehicleController::nitro)
      .Field("nitroTorque", &VehicleController::nitroTorque)
      .Field("nitroConsumption", &VehicleController::nitroConsumption)
      .Field("nitroRegeneration", &VehicleController::nitroRegeneration)
      .Field("gasInput", &VehicleController::gasInput)
      .Field("brakeInput", &VehicleController::brakeInput)
      .Field("steerInput", &VehicleController::steerInput)
      .Field("handbrakeInput", &VehicleController::handbrakeInput)
      .Field("boostInput", &VehicleController::boostInput)
      .Field("clutchInput", &VehicleController::clutchInput)
      .Field("idleInput", &VehicleController::idleInput)
      .Field("fuelInput", &VehicleController::fuelInput)
      .Field("engineRunning", &VehicleController::engineRunning)
      .Field("engineBraking", &VehicleController::engineBraking)
      .Field("hoodView", &VehicleController::hoodView)
      .Field("lowBeamHeadLightsOn", &VehicleController::lowBeamHeadLightsOn)
      .Field("highBeamHeadLightsOn", &VehicleController::highBeamHeadLightsOn)
      .Field("indicatorsOn", &VehicleController::indicatorsOn)
      .Field("currentGear", &VehicleController::currentGear)
      .Field("direction", &VehicleController::direction)
      .Field("changingGear", &VehicleController::changingGear)
      // Read-only: refreshed every physics step, listed for scripts and tests to read.
      .ReadOnly("speed", [](const VehicleController& c) { return c.speed; })
      .ReadOnly("forwardSpeed", [](const VehicleController& c) { return c.forwardSpeed(); })
      .ReadOnly("engineRPM", [](const VehicleController& c) { return c.engineRPM; })
      .ReadOnly("gear", [](const VehicleController& c) { return c.gear; })
      .ReadOnly("position", [](const VehicleController& c) { return c.position; })
      .ReadOnly("holding", [](const VehicleController& c) { return c.holding(); })
      .Operation("GearShiftUp", &VehicleController::GearShiftUp)
      .Operation("GearShiftDown", &VehicleController::GearShiftDown)
      .Operation("ToggleLowBeam", &VehicleController::ToggleLowBeam)
      .Operation("ToggleHighBeam", &VehicleController::ToggleHighBeam)
      .Operation("SetIndicators", &VehicleController::SetIndicators)
      .Operation("ResetUpright", &VehicleController::ResetUpright)
      .Operation("SetCanControl", &VehicleController::SetCanControl)
      .Operation("SetExternalController", &VehicleController::SetExternalController);
}

void VehicleController::OnAwake() {
  rigid_ = object().GetComponent<engine::Rigidbody>();
  if (!frontLeftWheel && !frontRightWheel && !rearLeftWheel && !rearRightWheel) {
    // Without designer references, the wheels under the car in the order FL, FR, RL, RR.
    auto found = object().GetComponentsInChildren<engine::WheelCollider>(true);
    // Any other number of wheels leaves the references empty, since the corners could not be told
    // apart.
    if (found.size() == 4) {
      frontLeftWheel = found[0];
      frontRightWheel = found[1];
      rearLeftWheel = found[2];
      rearRightWheel = found[3];
    }
  }
  position = transform().position();
  // Starts at idle so the first steps do not climb from zero.
  engineRPM = minEngineRPM;
}

void VehicleController::OnStart() {
  // Covers a body that was added after OnAwake.
  if (!rigid_) rigid_ = object().GetComponent<engine::Rigidbody>();
  if (rigid_ && useCenterOfMass) rigid_->SetCenterOfMass(centerOfMass);
  // A negative amount stands for a full tank; zero is kept as empty.
  if (nitro < 0) nitro = nitroCapacity;
  odometer.Start();
  // Raised last, so listeners get a car whose centre of mass, nitro and odometer are already set.
  Created().Raise(*this);
}

namespace {
// A type of its own, because the per-run service is looked up by type.
struct CreatedEvent {
  engine::Event<VehicleController&> event;
};
}  // namespace

engine::Event<VehicleController&>& VehicleController::Created() { return detail::PerRun<CreatedEvent>().event; }

void VehicleController::OnEnable() {
  object().scene().GetOrAddSystem<VehicleSystem>()->Add(this);
}

void VehicleController::OnDisable() {
  // Looks the system up without creating it, so switching a car off does not add one to the scene.
  if (auto* s = object().scene().GetSystem<VehicleSystem>()) s->Remove(this);
  // A switched-off controller lets go of the wheels.
  for (auto* w : wheels()) {
    w->motorTorque = 0;
    w->brakeTorque = 0;
  }
}

// Leaves out missing wheels, so a position in the result does not tell which corner it is;
// DriveStep uses its own array of four for that.
std::vector<engine::WheelCollider*> VehicleController::wheels() const {
  std::vector<engine::WheelCollider*> out;
  for (auto* w : {frontLeftWheel.Get(), frontRightWheel.Get(), rearLeftWheel.Get(), rearRightWheel.Get()})
    if (w) out.push_back(w);
  return out;
}

bool VehicleController::isGrounded() const {
  int n = 0;
  for (auto* w : wheels()) n += w->isGrounded() ? 1 : 0;
  return n >= 2;
}

const char* VehicleController::behaviorName() const { return VehicleSettings::Get().behavior().name; }

void VehicleController::ResetUpright() {
  engine::Transform& t = transform();
  Vec3 at = t.position();
  Vec3 flat = t.forward();
  flat.y = 0;
  // A car standing on its nose or tail has no level heading, so its roof direction is used. If
  // that is level nowhere either, the yaw is 0.
  if (glm::length(flat) < 1e-3f) flat = t.up(), flat.y = 0;
  const float yaw = glm::length(flat) < 1e-3f ? 0.0f : glm::degrees(std::atan2(flat.x, flat.z));
  // The ground under the car: the first thing below that is not the car itself.
  for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(at + Vec3(0, 4, 0), {0, -1, 0}, 50)) {
    // The ray starts 4 m above the car and so meets the car's own body first. With no other hit,
    // the height stays as it was.
    if (hit.rigidbody() == rigid_.Get()) continue;
    at.y = hit.point.y + 0.05f;
    break;
  }
  t.SetPositionAndRotation(at, engine::AngleAxis(yaw, engine::kUp));
  if (engine::Rigidbody* rb = rigid_.Get()) {
    // Leftover speed or spin would throw the car over again right after it was set down.
    rb->SetVelocity({0, 0, 0});
    rb->SetAngularVelocity({0, 0, 0});
  }
}

// Going by the keys in OnFrame, 0 is off, 1 right, 2 left and 3 all. Clamping keeps the cast
// within those values.
void VehicleController::SetIndicators(int state) { indicatorsOn = IndicatorsOn(std::clamp(state, 0, 3)); }

GearboxSpec VehicleController::gearboxSpec() const {
  GearboxSpec g;
  // Points at this controller's own list, so the spec must not outlive the controller.
  g.ratios = &gearRatios;
  g.shiftDelay = gearShiftingDelay;
  g.shiftUpRPM = gearShiftUpRPM;
  g.shiftDownRPM = gearShiftDownRPM;
  g.semiAutomatic = semiAutomaticGear;
  return g;
}

EngineSpec VehicleController::engineSpec() const {
  EngineSpec e;
  e.torque = engineTorque;
  e.minRPM = minEngineRPM;
  e.maxRPM = maxEngineRPM;
  e.peakRPM = peakTorqueRPM;
  e.engineBraking = engineBraking;
  return e;
}

void VehicleController::GearShiftUp() {
  if (direction != 1) return;
  GearboxState g{currentGear, changingGear, pendingGear_, shiftTimer_, sinceShift_};
  // A request only starts a shift, so just the three shift fields are copied back. The gear itself
  // changes later, in GearboxStep.
  if (RequestShift(g, gearboxSpec(), 1)) std::tie(changingGear, pendingGear_, shiftTimer_) = std::tie(g.changingGear, g.pendingGear, g.shiftTimer);
}

void VehicleController::GearShiftDown() {
  if (direction != 1) return;
  GearboxState g{currentGear, changingGear, pendingGear_, shiftTimer_, sinceShift_};
  // As in GearShiftUp, with a step of -1; a refused request leaves the controller's state
  // untouched.
  if (RequestShift(g, gearboxSpec(), -1)) std::tie(changingGear, pendingGear_, shiftTimer_) = std::tie(g.changingGear, g.pendingGear, g.shiftTimer);
}

void VehicleController::OnFrame() {
  switch (source()) {
    case InputSource::Outside:
      // Returns before anything is written, so values set by the AI driver or a script last until
      // the physics step.
      return;
    case InputSource::Nobody:
      // Nobody drives it: it rolls to a stop on its own; holds set by code stay.
      gasInput = brakeInput = steerInput = boostInput = 0;
      return;
    case InputSource::Player:
      break;
  }
  using engine::Input;
  using engine::Key;
  // The speed comes from the last physics step, as the frame takes no measurement of its own.
  inputs() = PlayerInputs(inputs(), ReadPlayerRequest(), forwardSpeed_, engine::Time::deltaTime());
  if (engine::InputMap::Down(engine::Action::Reset)) ResetUpright();
  if (Input::GetKeyDown(Key::L)) ToggleLowBeam();
  if (Input::GetKeyDown(Key::H)) ToggleHighBeam();
  // Pressing the key for the side already on turns it off; another key switches straight over.
  if (Input::GetKeyDown(Key::Q)) SetIndicators(indicatorsOn == IndicatorsOn::Left ? 0 : 2);
  if (Input::GetKeyDown(Key::E)) SetIndicators(indicatorsOn == IndicatorsOn::Right ? 0 : 1);
  if (Input::GetKeyDown(Key::Z)) SetIndicators(indicatorsOn == IndicatorsOn::All ? 0 : 3);
  if (semiAutomaticGear) {
    if (Input::GetKeyDown(Key::T)) GearShiftUp();
    if (Input::GetKeyDown(Key::G)) GearShiftDown();
  }
}

// Works from the stiffness captured at the start, not from the wheel's present value, which would
// shrink or grow a little more with every step.
void VehicleController::ApplyGrip(engine::WheelCollider& w, int i, const DrivingBehavior& b, float handbrake) {
  const bool rear = i >= 2;
  float side = grip_[i].sideways * b.sidewaysGrip;
  // Blends with the handbrake: for a `handbrakeRearGrip` of 0.5, half a handbrake leaves 0.75 of
  // the rear side grip and a full one leaves 0.5.
  if (rear) side *= b.rearSidewaysGrip * (1 + (b.handbrakeRearGrip - 1) * handbrake);
  w.forwardFriction.stiffness = grip_[i].forward * b.forwardGrip;
  w.sidewaysFriction.stiffness = side;
}

// One physics step. The order matters: the direction decides which pedal drives, the gearbox step
// settles the ratio, the ratio gives engine speed and torque, and the wheels get what is left
// after limits and brakes. Steering comes before the assists because they need the angle actually
// set.
void VehicleController::DriveStep(float dt) {
  engine::Rigidbody* rb = rigid_.Get();
  engine::WheelCollider* fl = frontLeftWheel.Get();
  engine::WheelCollider* fr = frontRightWheel.Get();
  engine::WheelCollider* rl = rearLeftWheel.Get();
  engine::WheelCollider* rr = rearRightWheel.Get();
  if (!rb) return;
  odometer.Step(rb->velocity());
  const DrivingBehavior& b = VehicleSettings::Get().behavior();
  // A behaviour either leaves the assists to the car's own switches or overrides all three.
  const bool abs = b.useCarAssists ? ABS : b.abs;
  const bool tcs = b.useCarAssists ? TCS : b.tcs;
  const bool esp = b.useCarAssists ? ESP : b.esp;

  engine::Transform& t = transform();
  const Vec3 v = rb->velocity();
  const Vec3 fwd = t.forward(), up = t.up(), right = t.right();
  speed = glm::length(v) * 3.6f;
  // Signed, unlike `speed`: negative when rolling backwards.
  forwardSpeed_ = glm::dot(v, fwd) * 3.6f;
  position = t.position();
  engine::WheelCollider* all[4] = {fl, fr, rl, rr};
  // Must happen before the first ApplyGrip, which overwrites these values.
  if (!gripCaptured_) {
    for (int i = 0; i < 4; ++i)
      if (all[i]) grip_[i] = {all[i]->forwardFriction.stiffness, all[i]->sidewaysFriction.stiffness};
    gripCaptured_ = true;
  }
  int grounded = 0;
  for (auto* w : all) grounded += (w && w->isGrounded()) ? 1 : 0;
  // Two wheels down are enough for clutch, steering and assists to treat the car as on the road.
  const bool onWheels = grounded >= 2;

  // ---- direction: holding the brake at a standstill selects reverse, gas selects forward.
  if (direction == 1) {
    // The brake has to be held for over 0.3 s at under 2 km/h, so an ordinary stop does not slip
    // into reverse. Any break in these conditions starts the count again.
    if (std::abs(forwardSpeed_) < 2 && brakeInput > 0.5f && gasInput < 0.1f && !changingGear)
      reverseTimer_ += dt;
    else
      reverseTimer_ = 0;
    if (reverseTimer_ > 0.3f) {
      direction = -1;
      currentGear = 0;
      reverseTimer_ = 0;
    }
  } else if (gasInput > 0.1f && forwardSpeed_ > -2) {
    // Reached with gas pressed once the car rolls back slower than 2 km/h. Until then gas is the
    // brake in reverse.
    direction = 1;
    currentGear = 0;
  }
  // In reverse the pedals swap roles: the brake pedal drives and the gas pedal brakes.
  const float throttle = std::clamp(direction == 1 ? gasInput : brakeInput, 0.0f, 1.0f);
  const float brake = std::clamp(direction == 1 ? brakeInput : gasInput, 0.0f, 1.0f);
  const float handbrake = std::clamp(handbrakeInput, 0.0f, 1.0f);
  // A car that came to rest with no pedal down stands on its brakes, as under a driver's foot,
  // until a pedal asks it to move: a bump from another car or a slope does not roll it away.
  // The pedal that drives lets go at once, in the step it is pressed.
  if (throttle > 0.01f)
    holding_ = false;
  else if (std::abs(forwardSpeed_) < kHoldBelowKmh)
    holding_ = true;

  // ---- drivetrain: the gearbox follows the road's speed; the engine the driven wheels, the
  // clutch slipping below that.
  bool isDriven[4];
  int drivenCount = 0;
  float wheelRpm = 0;
  for (int i = 0; i < 4; ++i) {
    // Anything but RWD drives the front pair and anything but FWD the rear, so a third setting
    // drives all four. A missing wheel is not counted.
    isDriven[i] = all[i] && (i < 2 ? wheelDrive != WheelDrive::RWD : wheelDrive != WheelDrive::FWD);
    if (!isDriven[i]) continue;
    ++drivenCount;
    // Multiplied by the direction so that turning the way the gear drives is positive in reverse
    // too.
    wheelRpm += all[i]->rpm() * float(direction);
  }
  // Wheels turning against the gear count as standing, so they cannot pull the engine speed below
  // zero.
  wheelRpm = drivenCount == 0 ? 0 : std::max(0.0f, wheelRpm / float(drivenCount));
  // Used when no wheel is driven. Otherwise the last driven wheel sets it, so driven wheels are
  // taken to be of one size.
  float radius = 0.34f;
  for (int i = 0; i < 4; ++i)
    if (isDriven[i]) radius = all[i]->radius;
  // Reads the gear at the time of the call: once before the gearbox step and once after it. An
  // empty list of ratios counts as 1, and a gear outside the list is clamped to its ends.
  auto ratioOf = [&] {
    const float gearRatio = direction == 1 ? (gearRatios.empty() ? 1.0f : gearRatios[size_t(std::clamp(currentGear, 0, int(gearRatios.size()) - 1))])
                                           : reverseRatio;
    return gearRatio * finalRatio;
  };
  // Wheel rpm from road speed, before gearing: 36 km/h is 10 m/s, which on a 0.34 m wheel gives
  // about 281 rpm. Spinning wheels do not affect it, so wheelspin cannot trigger a shift.
  const float roadPerRatio = std::max(0.0f, forwardSpeed_ * float(direction)) / 3.6f / (2 * kPi * std::max(radius, 0.05f)) * 60;
  // The gearbox works on a copy of the state, so every field has to be written back below.
  GearboxState g{currentGear, changingGear, pendingGear_, shiftTimer_, sinceShift_};
  clutchInput = GearboxStep(g, gearboxSpec(), direction == 1, roadPerRatio * ratioOf(), gasInput, dt);
  currentGear = g.currentGear;
  changingGear = g.changingGear;
  pendingGear_ = g.pendingGear;
  shiftTimer_ = g.shiftTimer;
  sinceShift_ = g.sinceShift;
  // The gear shown is the one engaged, or the one going in while a shift is on.
  gear = direction == -1 ? -1 : (changingGear ? pendingGear_ : currentGear) + 1;
  // Taken again, because the step above may have changed the gear.
  const float totalRatio = ratioOf();
  const float wheelBasedRPM = wheelRpm * totalRatio;
  const EngineSpec engine = engineSpec();
  float targetRPM = 0;
  if (engineRunning) {
    // The speed a slipping clutch lets the engine reach: for 1000 to 7000 rpm, full throttle gives
    // 3700. It applies in first gear, during a shift and off the ground, so the engine can rev
    // without the wheels keeping up.
    float slipping = minEngineRPM + throttle * 0.45f * (maxEngineRPM - minEngineRPM);
    targetRPM = std::max(wheelBasedRPM, (currentGear == 0 || changingGear || !onWheels) ? slipping : minEngineRPM);
    // Holds the engine just above its maximum when the wheels would turn it faster.
    targetRPM = std::min(targetRPM, maxEngineRPM + 100);
  }
  // Closes 12% of the gap in a 0.01 s step. The min keeps a long step from overshooting the
  // target.
  engineRPM += (targetRPM - engineRPM) * std::min(1.0f, 12.0f * dt);

  float crank = engineRunning ? engineTorque * b.torque * TorqueCurve(engine, engineRPM) * throttle : 0.0f;
  const bool boosting = nitroEnabled && boostInput > 0.5f && nitro > 0 && throttle > 0.1f && direction == 1;
  if (boosting) {
    // Added outside the torque curve, so the boost does not fade at high or low rpm.
    crank += engineTorque * nitroTorque * throttle;
    nitro = std::max(0.0f, nitro - nitroConsumption * dt);
    nitroIdle_ = 0;
  } else {
    nitroIdle_ += dt;
    // Refilling waits until more than a second has passed since the last boost, and stops at
    // capacity.
    if (nitroIdle_ > 1 && nitro < nitroCapacity) nitro = std::min(nitroCapacity, nitro + nitroRegeneration * dt);
  }
  // A lifted foot in gear: the engine holds the car back (not while the clutch is out or the
  // car all but stands).
  const float along = forwardSpeed_ * float(direction);
  if (engineRunning && !changingGear && onWheels && along > 8) crank += EngineDrag(engine, engineRPM, throttle);
  // Scales the engine's drag along with its drive: a clutch at 0.25 passes three quarters, and a
  // full clutch or no fuel passes nothing.
  crank *= std::clamp(fuelInput, 0.0f, 1.0f) * (1 - std::clamp(clutchInput, 0.0f, 1.0f));
  float wheelTorque = crank * totalRatio * kDrivelineEfficiency * float(direction);
  // The speed limit: full drive up to 3 km/h below it, none at it.
  const float limit = direction == 1 ? maxSpeed : std::min(maxSpeed, kReverseMaxSpeed);
  // Touches only torque that drives the car on, so engine braking still works above the limit.
  // With a limit of 100, 98.5 km/h leaves half the drive.
  if (wheelTorque * float(direction) > 0) wheelTorque *= std::clamp((limit - along) / 3.0f, 0.0f, 1.0f);
  // Shared evenly among the driven wheels; with none of them there is nothing to divide by.
  const float perWheel = drivenCount == 0 ? 0 : wheelTorque / float(drivenCount);

  // ---- brakes and traction, wheel by wheel
  for (int i = 0; i < 4; ++i) {
    engine::WheelCollider* w = all[i];
    if (!w) continue;
    engine::WheelHit hit;
    const bool touching = w->GetGroundHit(hit);
    float motor = isDriven[i] ? perWheel : 0;
    // The limit is the torque the tyre can pass on: load times peak friction times radius. A load
    // of 3000 N with a friction of 1 on a 0.34 m wheel allows 1020 Nm. The stiffness is the one
    // ApplyGrip set in the previous step, or the wheel's own in the first.
    if (tcs && touching && motor * float(direction) > 0)
      motor = TractionLimit(motor, hit.force * w->forwardFriction.extremumValue * w->forwardFriction.stiffness * w->radius, hit.forwardSlip);
    WheelBrakeIn in;
    // Holding stands in for a fully pressed pedal, whatever the real one does.
    in.brake = holding_ ? 1.0f : brake;
    in.handbrake = handbrake;
    in.brakeTorque = brakeTorque;
    in.handbrakeTorque = handbrakeTorque;
    in.rear = i >= 2;
    in.abs = abs;
    in.touching = touching;
    in.forwardSlip = hit.forwardSlip;
    in.speedKmh = forwardSpeed_;
    const float brk = WheelBrake(in);
    // A braked wheel gets no drive; a locked rear wheel no engine either (the clutch opens).
    if (brk > 0) motor = 0;
    w->motorTorque = motor;
    w->brakeTorque = brk;
    ApplyGrip(*w, i, b, handbrake);
  }

  // ---- steering
  const float vLong = glm::dot(v, fwd), vLat = glm::dot(v, right);
  // The angle between heading and travel. Taking the size of `vLong` makes straight reversing read
  // 0 instead of 180, and the floor of 1 m/s calms it near standstill: a sideways creep of 0.2 m/s
  // gives about 11 degrees, not 90.
  const float slipDeg = glm::degrees(std::atan2(vLat, std::max(std::abs(vLong), 1.0f)));
  SteerIn si;
  si.input = steerInput;
  si.speedKmh = forwardSpeed_;
  si.maxAngle = maxSteerAngle;
  si.highSpeedAngle = highSpeedSteerAngle;
  si.highSpeedAt = highSpeedSteerAngleAtSpeed;
  si.slipDeg = slipDeg;
  si.counterSteer = b.counterSteer;
  si.onWheels = onWheels;
  si.forward = direction == 1;
  const float steer = SteerAngle(si);
  // Both front wheels take the same angle; the yaw assist below uses it as well.
  if (fl) fl->steerAngle = steer;
  if (fr) fr->steerAngle = steer;

  // ---- body: assists, down force, air drag.
  rb->angularDrag = onWheels ? b.angularDrag : 0.05f;
  // Grows with the square of speed, so twice the speed means four times the drag. It comes before
  // the return below, so it acts in the air too.
  rb->AddForce(-v * glm::length(v) * airDrag);
  // Down force and assists need the ground and some speed; a flying or nearly standing car is left
  // to the physics engine.
  if (!onWheels || std::abs(forwardSpeed_) < 5) return;
  // Pushes along the car's own down direction, so on a banked road it presses into the surface.
  rb->AddForce(-up * downForce * b.downForce * glm::dot(v, v));

  // The steering assist pulls the velocity towards the heading and holds the yaw to what the
  // wheels ask for; ESP adds its own pull while the car slides. The handbrake lets the tail go.
  float linear = steerHelperLinearVelStrength * b.steerHelper;
  float angular = steerHelperAngularVelStrength * b.steerHelper;
  const bool sliding = std::abs(slipDeg) > 10;
  if (esp && sliding && handbrake < 0.5f) {
    linear += 0.5f;
    angular += 1.5f;
  }
  // Comes last, so that a pulled handbrake also cancels the car's own steering assist, not just
  // ESP.
  if (handbrake > 0.5f) linear = angular = 0;
  if (linear > 0) rb->SetVelocity(SteerHelp({v, fwd, up, linear, dt}));
  if (angular > 0) {
    Vec3 w = rb->angularVelocity();
    float yaw = glm::dot(w, up);
    // Measured between the left wheels, with a floor so that badly placed wheels cannot make the
    // wanted yaw huge; 2.6 m stands in when either is missing.
    float wheelbase = (fl && rl) ? std::max(0.5f, glm::length(fl->object().transform().position() - rl->object().transform().position())) : 2.6f;
    // The turn rate of a car rolling without slip: 10 m/s at 10 degrees over 2.6 m gives about
    // 0.68 rad/s. `vLong` is signed, so the turn reverses when backing up.
    float wanted = vLong * std::tan(glm::radians(steer)) / wheelbase;
    // Changes only the part of the spin about the car's up axis; roll and pitch stay as they were.
    rb->SetAngularVelocity(w + up * (YawHold({yaw, wanted, angular, dt}) - yaw));
  }
}

void VehicleSystem::Add(VehicleController* c) {
  // Adding twice has no effect, so a car is not stepped twice in one physics step.
  if (std::find(controllers_.begin(), controllers_.end(), c) == controllers_.end()) controllers_.push_back(c);
}
void VehicleSystem::Remove(VehicleController* c) { std::erase(controllers_, c); }
void VehicleSystem::PhysicsStep(float dt) {
  // A copy: a controller's work may switch another off.
  running_.assign(controllers_.begin(), controllers_.end());
  for (VehicleController* c : running_)
    if (c->IsAlive() && c->isActiveAndEnabled()) engine::Engine::Guard("VehicleController", c, [&] { c->DriveStep(dt); });
}

}  // namespace platform
