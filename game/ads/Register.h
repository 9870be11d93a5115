#pragma once
namespace game {
// The advertising components: the ad manager, the native ad panel, the test drive, the ad start.
void RegisterAds();
}  // namespace game
