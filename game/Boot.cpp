/*
 * Runs the registration calls of the engine layers, the platform packages and the game in a fixed
 * order, ending with the folders that hold templates and scenes.
 */
#include "game/Boot.h"

#include "engine/audio/Register.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Register.h"
#include "engine/render/Register.h"
#include "engine/ui/Register.h"
#include "game/ads/Register.h"
#include "game/events/Register.h"
#include "game/garage/Register.h"
#include "game/map/Register.h"
#include "game/shell/Register.h"
#include "game/world/Register.h"
#include "platform/countdown/Register.h"
#include "platform/online/Register.h"
#include "platform/navigator/Register.h"
#include "platform/traffic/Register.h"
#include "platform/vehicle/Register.h"

namespace game {

void RegisterAll() {
  engine::RegisterRenderComponents();
  engine::RegisterAudioComponents();
  engine::RegisterUiComponents();
  engine::RegisterPhysicsComponents();
  RegisterGame();
}

void RegisterGame() {
  // The packages the game's scenes use.
  platform::RegisterVehicleComponents();
  platform::RegisterCountdownComponents();
  platform::RegisterTrafficComponents();
  platform::RegisterOnlineComponents();
  platform::RegisterNavigatorComponents();
  // From here the calls are the game's own parts; a new part with component types needs its call
  // in this list.
  RegisterShell();
  RegisterGarage();
  RegisterEvents();
  RegisterWorld();
  RegisterAds();
  RegisterMap();
  // Both paths are built from the asset folder as it is now, so that folder must be settled before
  // this runs.
  const std::string assets = engine::Resources::AssetDir();
  engine::Resources::RegisterTemplateFolder(assets + "/resources");
  engine::SceneManager::RegisterSceneFolder(assets + "/scenes");
}

}  // namespace game
