/*
 * Requests a scene load behind the common loading screen, after an interstitial when an ad manager
 * exists.
 */
#include "game/shell/SceneNames.h"

#include "game/shell/ShellHooks.h"
#include "platform/loading/LoadingScreenService.h"

namespace game {

void LaunchScene(const std::string& target) {
  if (AdHooks::InstanceExists()) AdHooks::ShowInterstitial();
  platform::LoadingScreenService::Instance().Load(target, false, scenes::kLoadScreen);
}

}  // namespace game
