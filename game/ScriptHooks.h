#pragma once
// What scripted play needs from the game: the profile by the game's kinds and colour encoding,
// and the game's own steps (`expect color`).
#include <memory>

#include "engine/core/ScriptHooks.h"

namespace game {
std::unique_ptr<engine::ScriptHooks> MakeScriptHooks();
}  // namespace game
