#pragma once
// What the local player asks of his car this frame, gathered from the keyboard, a game
// controller and the on-screen controls. The on-screen controls write their part here; the
// player's vehicle controller reads the sum.
#include "platform/vehicle/VehicleModel.h"

namespace platform {

struct DriveRequest {
  float gas = 0, brake = 0, steer = 0, handbrake = 0, boost = 0;
};

struct TouchControls {
  bool active = false;  // on-screen controls are shown and in use
  DriveRequest request;
  // The run's on-screen control state.
  static TouchControls& Get();
};

// Keyboard: the player's keys (engine::InputMap; by default W/Up gas, S/Down brake and reverse,
// A/D or Left/Right steer, Space handbrake, Left Shift nitro). Game controller: right trigger or stick up gas, left trigger or stick
// down brake, left stick steer, A handbrake, B or right shoulder nitro. The on-screen
// controls add theirs.
DriveRequest ReadPlayerRequest();

// The player's request turned into the car's inputs for this frame: keys are all or nothing, so
// the pedals and the wheel ease in, and the wheel back faster; the wheel also turns in more
// slowly at speed, as a keyboard driver wants.
VehicleInputs PlayerInputs(const VehicleInputs& current, const DriveRequest& request, float speedKmh, float dt);

}  // namespace platform
