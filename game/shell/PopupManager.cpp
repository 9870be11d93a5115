#include "game/shell/PopupManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"

namespace game {

namespace {
// The engine service that holds the manager in use.
struct PopupManagerInUse {
  engine::Ref<PopupManager> instance;
};
engine::Ref<PopupManager>& InUse() { return engine::Engine::Get().Service<PopupManagerInUse>().instance; }
}  // namespace

void PopupManager::Describe(engine::Fields<PopupManager>&) {}

PopupManager& PopupManager::Instance() {
  engine::Ref<PopupManager>& instance = InUse();
  if (!instance) {
    // The manager of the scene that runs now; the one of a scene gone reads as missing.
    instance = engine::FindObjectOfType<PopupManager>();
    if (!instance) instance = engine::CreateObject("PopupManager")->AddComponent<PopupManager>();
  }
  return *instance.Get();
}

void PopupManager::OnAwake() {
  const engine::Ref<PopupManager>& instance = InUse();
  if (instance && instance.Get() != this) engine::Destroy(&object());
}

BasePopup* PopupManager::CreatePopup(std::type_index type, const std::string& path,
                                     const std::function<BasePopup*(engine::Object&)>& find) {
  engine::TemplateRef prefab = path.empty() ? nullptr : engine::Resources::LoadTemplate(path);
  if (!prefab) {
    engine::Log::Error("There was no prefab at " + path + "!");
    return nullptr;
  }
  engine::Canvas* canvas = engine::FindObjectOfType<engine::Canvas>();
  engine::Object* copy = engine::Instantiate(prefab, canvas ? &canvas->object() : nullptr);
  BasePopup* popup = copy ? find(*copy) : nullptr;
  if (!popup) {
    // A template without the popup class is no template for it.
    if (copy) engine::Destroy(copy);
    engine::Log::Error("There was no prefab at " + path + "!");
    return nullptr;
  }
  cachedPanels[type] = popup;
  copy->SetAsLastSibling();
  return popup;
}

}  // namespace game
