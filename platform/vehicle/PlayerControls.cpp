/*
 * Gathers the player's devices into one request, then eases the car's inputs towards it.
 * ReadPlayerRequest keeps no state; PlayerInputs needs the previous inputs back each frame, since
 * the easing starts from them.
 */
#include "platform/vehicle/PlayerControls.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/InputMap.h"
#include "platform/vehicle/PerRun.h"

namespace platform {

TouchControls& TouchControls::Get() { return detail::PerRun<TouchControls>(); }

DriveRequest ReadPlayerRequest() {
  using engine::Action;
  using engine::Input;
  using engine::InputMap;
  using engine::PadButton;
  auto key = [](Action a) { return InputMap::Held(a) ? 1.0f : 0.0f; };
  const engine::InputState& s = Input::state();
  DriveRequest r;
  // Pedals take the strongest device instead of a sum, so half a trigger and half a stick stay at
  // half.
  r.gas = std::max({key(Action::Gas), s.padRightTrigger, std::max(0.0f, s.padVertical)});
  r.brake = std::max({key(Action::Brake), s.padLeftTrigger, std::max(0.0f, -s.padVertical)});
  // Steering is summed, so opposite directions cancel; the clamp at the end brings it back to
  // -1..1.
  r.steer = key(Action::SteerRight) - key(Action::SteerLeft) + s.padHorizontal;
  r.handbrake = std::max(key(Action::Handbrake), Input::GetPadButton(PadButton::A) ? 1.0f : 0.0f);
  r.boost = std::max({key(Action::Boost), Input::GetPadButton(PadButton::B) ? 1.0f : 0.0f,
                      Input::GetPadButton(PadButton::RightShoulder) ? 1.0f : 0.0f});
  const TouchControls& t = TouchControls::Get();
  if (t.active) {
    r.gas = std::max(r.gas, t.request.gas);
    r.brake = std::max(r.brake, t.request.brake);
    r.steer += t.request.steer;
    r.handbrake = std::max(r.handbrake, t.request.handbrake);
    r.boost = std::max(r.boost, t.request.boost);
  }
  r.gas = std::clamp(r.gas, 0.0f, 1.0f);
  r.brake = std::clamp(r.brake, 0.0f, 1.0f);
  r.steer = std::clamp(r.steer, -1.0f, 1.0f);
  return r;
}

namespace {
// Moves `value` towards `target` by at most rate × dt.
float Approach(float value, float target, float rate, float dt) {
  float step = rate * dt;
  if (value < target) return std::min(target, value + step);
  return std::max(target, value - step);
}
}  // namespace

VehicleInputs PlayerInputs(const VehicleInputs& current, const DriveRequest& r, float speedKmh, float dt) {
  // Starts from a copy, so inputs not set below pass through unchanged.
  VehicleInputs in = current;
  in.gasInput = Approach(current.gasInput, r.gas, 6, dt);
  in.brakeInput = Approach(current.brakeInput, r.brake, 8, dt);
  // Less lock than now, or lock to the other side, counts as easing and gets the faster rate.
  const bool easing = std::abs(r.steer) < std::abs(current.steerInput) || r.steer * current.steerInput < 0;
  // Turning in: quick at parking speeds, half as quick at 120 km/h and beyond.
  const float turnIn = 5.0f - 2.5f * std::clamp(std::abs(speedKmh) / 120.0f, 0.0f, 1.0f);
  // From straight to full lock takes 0.2 s at rest and 0.4 s at 120 km/h; letting go from full
  // lock takes 0.125 s.
  in.steerInput = Approach(current.steerInput, r.steer, easing ? 8.0f : turnIn, dt);
  in.handbrakeInput = r.handbrake;
  in.boostInput = r.boost;
  in.idleInput = in.gasInput < 0.05f ? 1.0f : 0.0f;
  return in;
}

}  // namespace platform
