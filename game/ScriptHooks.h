#pragma once
// What scripted play needs from the game: the profile by the game's kinds and colour encoding,
// and the game's own steps (`expect color`, `autopilot`).
#include <functional>
#include <memory>
#include <string>

#include "engine/core/ScriptHooks.h"

namespace game {
std::unique_ptr<engine::ScriptHooks> MakeScriptHooks();
// The local player's car: the one the chase camera follows, else the first car tagged "Player",
// else the first vehicle controller of the scene; null when there is none.
engine::Object* LocalPlayerCar();
// `autopilot NAME|off`: the local player's car (the chase camera's, else the first tagged
// "Player") handed to the vehicle package's AI driver along the waypoint container that `find`
// gives for NAME, or back to the player; what went wrong, else nothing.
engine::StepResult Autopilot(const std::string& containerOrOff, const std::function<engine::Object*(const std::string&)>& find);
}  // namespace game
