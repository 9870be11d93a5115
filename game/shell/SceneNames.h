#pragma once
// The scene and loading-screen names the code itself uses; every other target comes from
// designer data (button arguments, destination records).
#include <string>

namespace game {

namespace scenes {
inline constexpr const char* kGarage = "Garage";
inline constexpr const char* kDriveCity = "Drive City";
inline constexpr const char* kBigScene = "BigScene";
inline constexpr const char* kLoadScreen = "LoadScreen";
inline constexpr const char* kLoadScreenPressToContinue = "LoadScreenPressToContinue";
}  // namespace scenes

// The common scene change: an interstitial when the ad manager is there, then the target behind
// "LoadScreen" without waiting, in the same frame (the load does not wait for the ad).
void LaunchScene(const std::string& target);

}  // namespace game
