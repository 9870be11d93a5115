#include "platform/vehicle/VehicleController.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "platform/vehicle/PerRun.h"
#include "platform/vehicle/PlayerControls.h"
#include "platform/vehicle/VehicleSettings.h"

namespace platform {

using engine::Vec3;

namespace {

constexpr float kDrivelineEfficiency = 0.85f;
constexpr float kReverseMaxSpeed = 35;  // km/h
constexpr float kPi = 3.14159265f;

// Moves `value` towards `target` by at most rate × dt.
float Approach(float value, float target, float rate, float dt) {
  float step = rate * dt;
  if (value < target) return std::min(target, value + step);
  return std::max(target, value - step);
}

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
      .Operation("GearShiftUp", &VehicleController::GearShiftUp)
      .Operation("GearShiftDown", &VehicleController::GearShiftDown)
      .Operation("ToggleLowBeam", &VehicleController::ToggleLowBeam)
      .Operation("ToggleHighBeam", &VehicleController::ToggleHighBeam)
      .Operation("SetIndicators", &VehicleController::SetIndicators)
      .Operation("SetCanControl", &VehicleController::SetCanControl)
      .Operation("SetExternalController", &VehicleController::SetExternalController);
}

void VehicleController::OnAwake() {
  // A new car brings the sound back (a finished race leaves the global volume at 0).
  engine::AudioListener::volume = 1.0f;
  rigid_ = object().GetComponent<engine::Rigidbody>();
  if (!frontLeftWheel && !frontRightWheel && !rearLeftWheel && !rearRightWheel) {
    // Without designer references, the wheels under the car in the order FL, FR, RL, RR.
    auto found = object().GetComponentsInChildren<engine::WheelCollider>(true);
    if (found.size() == 4) {
      frontLeftWheel = found[0];
      frontRightWheel = found[1];
      rearLeftWheel = found[2];
      rearRightWheel = found[3];
    }
  }
  position = transform().position();
  engineRPM = minEngineRPM;
}

void VehicleController::OnStart() {
  if (!rigid_) rigid_ = object().GetComponent<engine::Rigidbody>();
  if (rigid_ && useCenterOfMass) rigid_->SetCenterOfMass(centerOfMass);
  if (nitro < 0) nitro = nitroCapacity;
  odometer.Start();
  Created().Raise(*this);
}

namespace {
struct CreatedEvent {
  engine::Event<VehicleController&> event;
};
}  // namespace

engine::Event<VehicleController&>& VehicleController::Created() { return detail::PerRun<CreatedEvent>().event; }

void VehicleController::OnEnable() {
  object().scene().GetOrAddSystem<VehicleSystem>()->Add(this);
}

void VehicleController::OnDisable() {
  if (auto* s = object().scene().GetSystem<VehicleSystem>()) s->Remove(this);
  // A switched-off controller lets go of the wheels.
  for (auto* w : wheels()) {
    w->motorTorque = 0;
    w->brakeTorque = 0;
  }
}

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

void VehicleController::SetIndicators(int state) { indicatorsOn = IndicatorsOn(std::clamp(state, 0, 3)); }

void VehicleController::GearShiftUp() {
  if (changingGear || direction != 1 || currentGear + 1 >= int(gearRatios.size())) return;
  changingGear = true;
  pendingGear_ = currentGear + 1;
  shiftTimer_ = gearShiftingDelay;
}

void VehicleController::GearShiftDown() {
  if (changingGear || direction != 1 || currentGear <= 0) return;
  changingGear = true;
  pendingGear_ = currentGear - 1;
  shiftTimer_ = gearShiftingDelay;
}

void VehicleController::OnFrame() {
  if (externalController) return;
  if (!canControl) {
    // Nobody drives it: it rolls to a stop on its own; holds set by code stay.
    gasInput = brakeInput = steerInput = boostInput = 0;
    return;
  }
  ReadPlayerControls();
}

void VehicleController::ReadPlayerControls() {
  using engine::Input;
  using engine::Key;
  const float dt = engine::Time::deltaTime();
  DriveRequest r = ReadPlayerRequest();
  // Keys are all or nothing: ease the pedals and the wheel in, and the wheel back faster.
  gasInput = Approach(gasInput, r.gas, 6, dt);
  brakeInput = Approach(brakeInput, r.brake, 8, dt);
  float steerRate = (std::abs(r.steer) < std::abs(steerInput) || r.steer * steerInput < 0) ? 7.0f : 4.0f;
  steerInput = Approach(steerInput, r.steer, steerRate, dt);
  handbrakeInput = r.handbrake;
  boostInput = r.boost;
  idleInput = gasInput < 0.05f ? 1.0f : 0.0f;

  if (Input::GetKeyDown(Key::L)) ToggleLowBeam();
  if (Input::GetKeyDown(Key::H)) ToggleHighBeam();
  if (Input::GetKeyDown(Key::Q)) SetIndicators(indicatorsOn == IndicatorsOn::Left ? 0 : 2);
  if (Input::GetKeyDown(Key::E)) SetIndicators(indicatorsOn == IndicatorsOn::Right ? 0 : 1);
  if (Input::GetKeyDown(Key::Z)) SetIndicators(indicatorsOn == IndicatorsOn::All ? 0 : 3);
  if (semiAutomaticGear) {
    if (Input::GetKeyDown(Key::R)) GearShiftUp();
    if (Input::GetKeyDown(Key::F)) GearShiftDown();
  }
}

void VehicleController::ApplyGrip(engine::WheelCollider& w, int i, const DrivingBehavior& b, float handbrake) {
  const bool rear = i >= 2;
  float side = grip_[i].sideways * b.sidewaysGrip;
  if (rear) side *= b.rearSidewaysGrip * (1 + (b.handbrakeRearGrip - 1) * handbrake);
  w.forwardFriction.stiffness = grip_[i].forward * b.forwardGrip;
  w.sidewaysFriction.stiffness = side;
}

void VehicleController::UpdateGearbox(float dt, float roadRPM) {
  sinceShift_ += dt;
  if (changingGear) {
    shiftTimer_ -= dt;
    clutchInput = 1;
    if (shiftTimer_ <= 0) {
      currentGear = std::clamp(pendingGear_, 0, std::max(0, int(gearRatios.size()) - 1));
      changingGear = false;
      clutchInput = 0;
      sinceShift_ = 0;
    }
    return;
  }
  clutchInput = 0;
  if (semiAutomaticGear || direction != 1 || gearRatios.empty()) return;
  // Shifts follow the road speed, not a spinning wheel, and wait a moment after the last one.
  const int top = int(gearRatios.size()) - 1;
  if (sinceShift_ < 0.6f) return;
  if (currentGear < top && roadRPM > gearShiftUpRPM && gasInput > 0.1f) {
    GearShiftUp();
  } else if (currentGear > 0 && roadRPM < gearShiftDownRPM) {
    // Only when the lower gear would not throw the engine straight past the shift-up point.
    float after = roadRPM * gearRatios[size_t(currentGear - 1)] / gearRatios[size_t(currentGear)];
    if (after < gearShiftUpRPM - 400) GearShiftDown();
  }
}

void VehicleController::DriveStep(float dt) {
  engine::Rigidbody* rb = rigid_.Get();
  engine::WheelCollider* fl = frontLeftWheel.Get();
  engine::WheelCollider* fr = frontRightWheel.Get();
  engine::WheelCollider* rl = rearLeftWheel.Get();
  engine::WheelCollider* rr = rearRightWheel.Get();
  if (!rb) return;
  odometer.Step(rb->velocity());
  const DrivingBehavior& b = VehicleSettings::Get().behavior();
  const bool abs = b.useCarAssists ? ABS : b.abs;
  const bool tcs = b.useCarAssists ? TCS : b.tcs;
  const bool esp = b.useCarAssists ? ESP : b.esp;

  engine::Transform& t = transform();
  const Vec3 v = rb->velocity();
  const Vec3 fwd = t.forward(), up = t.up(), right = t.right();
  speed = glm::length(v) * 3.6f;
  forwardSpeed_ = glm::dot(v, fwd) * 3.6f;
  position = t.position();
  engine::WheelCollider* all[4] = {fl, fr, rl, rr};
  if (!gripCaptured_) {
    for (int i = 0; i < 4; ++i)
      if (all[i]) grip_[i] = {all[i]->forwardFriction.stiffness, all[i]->sidewaysFriction.stiffness};
    gripCaptured_ = true;
  }
  int grounded = 0;
  for (auto* w : all) grounded += (w && w->isGrounded()) ? 1 : 0;
  const bool onWheels = grounded >= 2;

  // ---- direction: holding the brake at a standstill selects reverse, gas selects forward.
  if (direction == 1) {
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
    direction = 1;
    currentGear = 0;
  }
  gear = direction == -1 ? -1 : currentGear + 1;
  const float throttle = std::clamp(direction == 1 ? gasInput : brakeInput, 0.0f, 1.0f);
  const float brake = std::clamp(direction == 1 ? brakeInput : gasInput, 0.0f, 1.0f);
  const float handbrake = std::clamp(handbrakeInput, 0.0f, 1.0f);

  // ---- engine speed: from the driven wheels through the gearbox; the clutch slips below that.
  bool isDriven[4];
  int drivenCount = 0;
  float wheelRpm = 0;
  for (int i = 0; i < 4; ++i) {
    isDriven[i] = all[i] && (i < 2 ? wheelDrive != WheelDrive::RWD : wheelDrive != WheelDrive::FWD);
    if (!isDriven[i]) continue;
    ++drivenCount;
    wheelRpm += all[i]->rpm() * float(direction);
  }
  wheelRpm = drivenCount == 0 ? 0 : std::max(0.0f, wheelRpm / float(drivenCount));
  const float ratio = direction == 1 ? (gearRatios.empty() ? 1.0f : gearRatios[size_t(std::clamp(currentGear, 0, int(gearRatios.size()) - 1))])
                                     : reverseRatio;
  const float totalRatio = ratio * finalRatio;
  const float wheelBasedRPM = wheelRpm * totalRatio;
  float radius = 0.34f;
  for (int i = 0; i < 4; ++i)
    if (isDriven[i]) radius = all[i]->radius;
  const float roadRPM = std::max(0.0f, forwardSpeed_ * float(direction)) / 3.6f / (2 * kPi * std::max(radius, 0.05f)) * 60 * totalRatio;
  UpdateGearbox(dt, roadRPM);
  float targetRPM = 0;
  if (engineRunning) {
    float slipping = minEngineRPM + throttle * 0.45f * (maxEngineRPM - minEngineRPM);
    targetRPM = std::max(wheelBasedRPM, (currentGear == 0 || changingGear || !onWheels) ? slipping : minEngineRPM);
    targetRPM = std::min(targetRPM, maxEngineRPM + 100);
  }
  engineRPM += (targetRPM - engineRPM) * std::min(1.0f, 12.0f * dt);

  // ---- drive torque
  float curve = 0;
  if (engineRunning && engineRPM < maxEngineRPM) {
    float x = engineRPM < peakTorqueRPM ? (engineRPM - peakTorqueRPM) / std::max(1.0f, peakTorqueRPM - minEngineRPM)
                                        : (engineRPM - peakTorqueRPM) / std::max(1.0f, maxEngineRPM - peakTorqueRPM);
    curve = std::max(0.0f, 1 - 0.35f * x * x);
  }
  float crank = engineTorque * b.torque * curve * throttle;
  const bool boosting = nitroEnabled && boostInput > 0.5f && nitro > 0 && throttle > 0.1f && direction == 1;
  if (boosting) {
    crank += engineTorque * nitroTorque * throttle;
    nitro = std::max(0.0f, nitro - nitroConsumption * dt);
    nitroIdle_ = 0;
  } else {
    nitroIdle_ += dt;
    if (nitroIdle_ > 1 && nitro < nitroCapacity) nitro = std::min(nitroCapacity, nitro + nitroRegeneration * dt);
  }
  crank *= std::clamp(fuelInput, 0.0f, 1.0f) * (1 - std::clamp(clutchInput, 0.0f, 1.0f));
  float wheelTorque = crank * totalRatio * kDrivelineEfficiency * float(direction);
  // The speed limit: full torque up to 3 km/h below it, none at it.
  const float limit = direction == 1 ? maxSpeed : std::min(maxSpeed, kReverseMaxSpeed);
  const float along = forwardSpeed_ * float(direction);
  wheelTorque *= std::clamp((limit - along) / 3.0f, 0.0f, 1.0f);
  const float perWheel = drivenCount == 0 ? 0 : wheelTorque / float(drivenCount);

  for (int i = 0; i < 4; ++i) {
    engine::WheelCollider* w = all[i];
    if (!w) continue;
    const bool rear = i >= 2;
    engine::WheelHit hit;
    const bool touching = w->GetGroundHit(hit);
    float motor = isDriven[i] ? perWheel : 0;
    // Traction control: never more drive than the tyre can put down, and less while it spins.
    if (tcs && touching && motor != 0) {
      float grip = hit.force * w->forwardFriction.extremumValue * w->forwardFriction.stiffness * w->radius;
      motor = std::clamp(motor, -grip, grip);
      if (hit.forwardSlip * float(direction) > 0.2f) motor *= 0.6f;
    }
    // More of the braking on the front axle, which the car leans onto.
    float brk = brake * brakeTorque * (rear ? 0.75f : 1.25f);
    // ABS: a wheel locking under the brake gets the brake eased for this step.
    if (abs && touching && brk > 0 && std::abs(forwardSpeed_) > 5 && hit.forwardSlip * (forwardSpeed_ > 0 ? 1 : -1) < -0.12f)
      brk *= 0.55f;
    // The handbrake works on the rear wheels; at a standstill it holds all four, or the free
    // front wheels would let a parked car creep down a slope.
    if (rear || std::abs(forwardSpeed_) < 2) brk = std::max(brk, handbrake * handbrakeTorque);
    if (brk > 0) motor = 0;
    w->motorTorque = motor;
    w->brakeTorque = brk;
    ApplyGrip(*w, i, b, handbrake);
  }

  // ---- steering: less lock at speed; presets that counter-steer turn into a slide.
  const float v3 = std::abs(forwardSpeed_);
  const float frac = std::clamp(v3 / std::max(1.0f, highSpeedSteerAngleAtSpeed), 0.0f, 1.0f);
  const float lock = maxSteerAngle + (highSpeedSteerAngle - maxSteerAngle) * frac;
  const float vLong = glm::dot(v, fwd), vLat = glm::dot(v, right);
  const float slipDeg = glm::degrees(std::atan2(vLat, std::max(std::abs(vLong), 1.0f)));
  float steer = std::clamp(steerInput, -1.0f, 1.0f) * lock;
  if (onWheels && v3 > 10 && direction == 1) steer += b.counterSteer * slipDeg;
  steer = std::clamp(steer, -maxSteerAngle, maxSteerAngle);
  if (fl) fl->steerAngle = steer;
  if (fr) fr->steerAngle = steer;

  // ---- body: assists, down force, air drag.
  rb->angularDrag = onWheels ? b.angularDrag : 0.05f;
  rb->AddForce(-v * glm::length(v) * airDrag);
  if (!onWheels || v3 < 5) return;
  rb->AddForce(-up * downForce * b.downForce * glm::dot(v, v));

  // The steering assist pulls the velocity towards the heading and holds the yaw to what the
  // wheels ask for; ESP adds its own pull while the car slides.
  float linear = steerHelperLinearVelStrength * b.steerHelper;
  float angular = steerHelperAngularVelStrength * b.steerHelper;
  const bool sliding = std::abs(slipDeg) > 10;
  if (esp && sliding) {
    linear += 0.5f;
    angular += 1.5f;
  }
  if (linear > 0) {
    Vec3 flat = v - up * glm::dot(v, up);
    Vec3 heading = fwd - up * glm::dot(fwd, up);
    if (vLong < 0) heading = -heading;
    float len = glm::length(flat);
    if (len > 0.5f && glm::length(heading) > 1e-3f) {
      heading = glm::normalize(heading);
      Vec3 dir = flat / len;
      float k = 1 - std::exp(-linear * 2.5f * dt);
      Vec3 turned = glm::normalize(dir + (heading - dir) * k);
      rb->SetVelocity(v + (turned - dir) * len);
    }
  }
  if (angular > 0) {
    Vec3 w = rb->angularVelocity();
    float yaw = glm::dot(w, up);
    float wheelbase = (fl && rl) ? std::max(0.5f, glm::length(fl->object().transform().position() - rl->object().transform().position())) : 2.6f;
    float wanted = vLong * std::tan(glm::radians(steer)) / wheelbase;
    if (std::abs(yaw) > std::abs(wanted) || yaw * wanted < 0) {
      float k = 1 - std::exp(-angular * 4.0f * dt);
      rb->SetAngularVelocity(w + up * ((wanted - yaw) * k));
    }
  }
}

void VehicleSystem::Add(VehicleController* c) {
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
