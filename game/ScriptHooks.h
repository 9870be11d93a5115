#pragma once
// What scripted play needs from the game: pressing UI objects, reading labels, the profile.
#include "engine/backend/headless/ScriptRunner.h"

namespace game {
engine::ScriptHooks MakeScriptHooks();
}  // namespace game
