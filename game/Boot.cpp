#include "game/Boot.h"

#include "engine/audio/Register.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Register.h"
#include "engine/render/Register.h"
#include "engine/ui/Register.h"
#include "game/shell/Register.h"

namespace game {

void RegisterAll() {
  engine::RegisterRenderComponents();
  engine::RegisterAudioComponents();
  engine::RegisterUiComponents();
  engine::RegisterPhysicsComponents();
  RegisterGame();
}

void RegisterGame() {
  RegisterShell();
  const std::string assets = engine::Resources::AssetDir();
  engine::Resources::RegisterTemplateFolder(assets + "/resources");
  engine::SceneManager::RegisterSceneFolder(assets + "/scenes");
}

}  // namespace game
