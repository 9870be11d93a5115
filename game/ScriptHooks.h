#pragma once
// What scripted play needs from the game: pressing UI objects, reading labels, the profile.
#include "engine/backend/headless/ScriptRunner.h"

namespace game {
engine::ScriptHooks MakeScriptHooks();
// The script step `autopilot NAME|off`: hands the local player's car to the vehicle package's AI
// driver along the waypoint container NAME, or back to the player. An error text when it cannot.
std::optional<std::string> Autopilot(const std::string& containerOrOff);
}  // namespace game
