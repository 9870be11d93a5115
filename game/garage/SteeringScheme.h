#pragma once
// The on-screen steering scheme of the vehicle package's mobile controls, as the garage's
// settings read and switch it: 0 buttons, 1 tilt, 2 steering wheel. The one place the garage
// touches that setting, so it can follow the vehicle package's own settings.
namespace game {

int CurrentSteeringScheme();
// Values outside 0..2 are refused (false) and change nothing.
bool SetSteeringScheme(int scheme);

}  // namespace game
