#pragma once
// Script steps that report a visit as it goes, for the headless demo and long scenarios:
// `stage TEXT...` (one progress line with the money) and `summary` (what was earned and spent)
// (docs/scripts.md).
#include "engine/core/ScriptHooks.h"

namespace game {
void AddEventSteps(engine::ScriptSteps& steps);
}  // namespace game
