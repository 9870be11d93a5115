/*
 * Publishes scene-loading operations by name and forwards them to the loading screen service.
 */
#include "game/shell/SceneChange.h"

#include "game/shell/SceneNames.h"
#include "game/shell/ShellHooks.h"
#include "platform/loading/LoadingScreenService.h"

namespace game {

void LoadingNext::Describe(engine::Fields<LoadingNext>& f) { f.Operation("LoadScene", &LoadingNext::LoadScene); }

void LoadingNext::LoadScene(std::string map) {
  // Connection and banner are dealt with before the load is requested, so neither step depends on
  // what the service does with the current scene.
  OnlineHooks::DisconnectIfConnected();
  AdHooks::RemoveBannerTop();
  platform::LoadingScreenService::Instance().Load(map, false, scenes::kLoadScreen);
}

void Example::Describe(engine::Fields<Example>& f) {
  f.Operation("Loadlevel", &Example::Loadlevel).Operation("Loadlevel2", &Example::Loadlevel2);
}

void Example::Loadlevel() { platform::LoadingScreenService::Instance().Load(scenes::kBigScene, false, scenes::kLoadScreen); }

void Example::Loadlevel2() {
  platform::LoadingScreenService::Instance().Load(scenes::kBigScene, true, scenes::kLoadScreenPressToContinue);
}

}  // namespace game
