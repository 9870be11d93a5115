#include "game/shell/SceneNames.h"

#include "game/shell/ShellHooks.h"
#include "platform/loading/LoadingScreenService.h"

void LaunchScene(const std::string& target) {
  if (AdHooks::InstanceExists()) AdHooks::ShowInterstitial();
  engine::LoadingScreenService::Instance().Load(target, false, scenes::kLoadScreen);
}
