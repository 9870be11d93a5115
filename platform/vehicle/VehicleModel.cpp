/*
 * Turns the values passed in into shift, torque, brake, steering and body-motion figures. Only the
 * gearbox functions change anything, namely the caller's GearboxState: RequestShift marks a shift
 * as pending, and a later GearboxStep completes it once the delay has run out.
 */
#include "platform/vehicle/VehicleModel.h"

#include <algorithm>
#include <cmath>

namespace platform {

using engine::Vec3;

bool RequestShift(GearboxState& g, const GearboxSpec& box, int by) {
  const int count = box.ratios ? int(box.ratios->size()) : 0;
  const int to = g.currentGear + by;
  if (g.changingGear || to < 0 || to >= count || to == g.currentGear) return false;
  g.changingGear = true;
  g.pendingGear = to;
  g.shiftTimer = box.shiftDelay;
  return true;
}

// Returns 1 while a shift is under way, including the step that starts one, and 0 otherwise.
float GearboxStep(GearboxState& g, const GearboxSpec& box, bool forward, float roadRPM, float gas, float dt) {
  const int count = box.ratios ? int(box.ratios->size()) : 0;
  g.sinceShift += dt;
  if (g.changingGear) {
    g.shiftTimer -= dt;
    // The small tolerance keeps float rounding in the countdown from costing an extra step.
    if (g.shiftTimer > 1e-4f) return 1;
    g.currentGear = std::clamp(g.pendingGear, 0, std::max(0, count - 1));
    g.changingGear = false;
    g.sinceShift = 0;
    return 0;
  }
  // Tested after the countdown, so a shift requested by hand still completes.
  if (box.semiAutomatic || !forward || count == 0) return 0;
  if (g.sinceShift < box.settle) return 0;
  const std::vector<float>& r = *box.ratios;
  if (g.currentGear < count - 1 && roadRPM > box.shiftUpRPM && gas > 0.1f) {
    RequestShift(g, box, 1);
  } else if (g.currentGear > 0 && roadRPM < box.shiftDownRPM) {
    // Only when the lower gear would not throw the engine straight past the shift-up point.
    float after = roadRPM * r[size_t(g.currentGear - 1)] / r[size_t(g.currentGear)];
    // With ratios 2.15 and 1.55, 2900 rpm becomes about 4020 in the lower gear; a shift-up point
    // of 6300 allows up to 5900, so it shifts.
    if (after < box.shiftUpRPM - 400) RequestShift(g, box, -1);
  }
  return g.changingGear ? 1.0f : 0.0f;
}

float TorqueCurve(const EngineSpec& e, float rpm) {
  if (rpm >= e.maxRPM) return 0;
  // x runs from -1 at minRPM through 0 at the peak to 1 at maxRPM, so torque at minRPM is 65% of
  // the peak.
  float x = rpm < e.peakRPM ? (rpm - e.peakRPM) / std::max(1.0f, e.peakRPM - e.minRPM)
                            : (rpm - e.peakRPM) / std::max(1.0f, e.maxRPM - e.peakRPM);
  return std::max(0.0f, 1 - 0.35f * x * x);
}

float EngineDrag(const EngineSpec& e, float rpm, float throttle) {
  const float over = std::clamp((rpm - e.minRPM) / std::max(1.0f, e.maxRPM - e.minRPM), 0.0f, 1.0f);
  return -e.engineBraking * e.torque * over * (1 - std::clamp(throttle, 0.0f, 1.0f));
}

float WheelBrake(const WheelBrakeIn& in) {
  float brk = std::clamp(in.brake, 0.0f, 1.0f) * in.brakeTorque * (in.rear ? 0.75f : 1.25f);
  // Multiplying slip by the direction of travel makes a locking wheel read negative in reverse
  // too. The handbrake comes in afterwards, so ABS never eases it.
  if (in.abs && in.touching && brk > 0 && std::abs(in.speedKmh) > 5 &&
      in.forwardSlip * (in.speedKmh > 0 ? 1 : -1) < -0.12f)
    brk *= 0.55f;
  // At a standstill the handbrake holds all four, or the free front wheels would let a parked
  // car creep down a slope.
  if (in.rear || std::abs(in.speedKmh) < 2) brk = std::max(brk, std::clamp(in.handbrake, 0.0f, 1.0f) * in.handbrakeTorque);
  return brk;
}

float SteerAngle(const SteerIn& in) {
  const float v = std::abs(in.speedKmh);
  // The lock falls off quickly with speed, so that at speed full lock asks the front tyres
  // for about the slip at which they grip best rather than far past it.
  const float frac = std::clamp(v / std::max(1.0f, in.highSpeedAt), 0.0f, 1.0f);
  // With angles 38 and 9, half of highSpeedAt gives 9 + 29 * 0.5 / 2.5 = 14.8 degrees.
  const float lock = in.highSpeedAngle + (in.maxAngle - in.highSpeedAngle) * (1 - frac) / (1 + 3 * frac);
  float steer = std::clamp(in.input, -1.0f, 1.0f) * lock;
  if (in.onWheels && v > 10 && in.forward) steer += in.counterSteer * in.slipDeg;
  return std::clamp(steer, -in.maxAngle, in.maxAngle);
}

Vec3 SteerHelp(const SteerHelpIn& in) {
  const Vec3 v = in.velocity;
  if (in.strength <= 0) return v;
  Vec3 flat = v - in.up * glm::dot(v, in.up);
  Vec3 heading = in.forward - in.up * glm::dot(in.forward, in.up);
  if (glm::dot(v, in.forward) < 0) heading = -heading;
  const float len = glm::length(flat);
  if (len <= 0.5f || glm::length(heading) <= 1e-3f) return v;
  heading = glm::normalize(heading);
  const Vec3 dir = flat / len;
  // The exponential keeps the pull nearly the same per second whatever the step length.
  const float k = 1 - std::exp(-in.strength * 2.5f * in.dt);
  const Vec3 turned = glm::normalize(dir + (heading - dir) * k);
  // Only the flat direction turns: flat speed and the vertical part are kept.
  return v + (turned - dir) * len;
}

float YawHold(const YawHoldIn& in) {
  if (in.strength <= 0) return in.yaw;
  // Yaw that already turns the wanted way, no faster than wanted, is left alone; this only slows
  // or reverses a spin.
  if (std::abs(in.yaw) <= std::abs(in.wanted) && in.yaw * in.wanted >= 0) return in.yaw;
  const float k = 1 - std::exp(-in.strength * 4.0f * in.dt);
  return in.yaw + (in.wanted - in.yaw) * k;
}

float TractionLimit(float motor, float tyreGripTorque, float forwardSlip) {
  // tyreGripTorque must not be negative, or the clamp bounds would cross.
  motor = std::clamp(motor, -tyreGripTorque, tyreGripTorque);
  if (forwardSlip * (motor >= 0 ? 1.0f : -1.0f) > 0.2f) motor *= 0.6f;
  return motor;
}

}  // namespace platform
