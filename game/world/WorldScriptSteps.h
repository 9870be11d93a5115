#pragma once
// Script steps that drive the local player's car: `place`, `speed`, `steer`, `gas`
// (docs/scripts.md).
#include "engine/core/ScriptHooks.h"

namespace game {
void AddWorldSteps(engine::ScriptSteps& steps);
}  // namespace game
