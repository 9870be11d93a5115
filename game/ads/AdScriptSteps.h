#pragma once
// The script steps of advertising (docs/scripts.md):
//   ads KIND fill|fail|latency|showfail VALUE   the network's settings for a kind, or "all"
//   ad close                                    the player closes the ad on screen
//   ad watch                                    the rewarded ad on screen plays to its end
//   expect ad KIND showing|loaded|none
#include <functional>
#include <string>
#include <vector>

namespace game {

// False when the words are no ads step. Otherwise runs it (playing frames through runFrames
// where events must arrive) and leaves a reason in *error when it fails.
bool RunAdScriptStep(const std::vector<std::string>& words, const std::function<void(int frames)>& runFrames,
                     std::string* error);

}  // namespace game
