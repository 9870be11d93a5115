#pragma once
#include "engine/backend/headless/ScriptRunner.h"

namespace drive {
// What scripted play needs from the UI and the profile.
engine::ScriptHooks MakeScriptHooks();
}  // namespace drive
