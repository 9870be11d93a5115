#pragma once
// The script steps of advertising (docs/scripts.md, "Ads"):
//   ads KIND fill|fail|latency|showfail VALUE   the network's settings for a kind, or "all"
//   ad close                                    the player closes the ad on screen
//   ad watch                                    the rewarded ad on screen plays to its end
//   expect ad KIND showing|loaded|none
#include "engine/core/ScriptHooks.h"

namespace game {
void AddAdSteps(engine::ScriptSteps& steps);
}  // namespace game
