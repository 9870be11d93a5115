#pragma once
// Shows and hides popups by type. The first request for a type creates its panel from the
// template whose resource path is the class's registered name, on top of the scene's first
// canvas; later requests reuse it. One manager a scene, found or created on first use.
#include <functional>
#include <map>
#include <string>
#include <typeindex>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "game/shell/BasePopup.h"

namespace game {

class PopupManager : public engine::Component {
 public:
  std::map<std::type_index, engine::Ref<BasePopup>> cachedPanels;

  // The manager in use, held by the current engine: taken at the first access from the open
  // scene (or made there), and read as missing once its scene is gone.
  static PopupManager& Instance();

  void OnAwake() override;

  // `v` is not used.
  template <class T>
  void ShowPopup(bool v, std::function<void(T*)> processPopup);
  template <class T>
  void ShowPopup(const std::string& popupTitle, const std::string& description,
                 std::function<void(T*)> processPopup = nullptr);
  template <class T>
  void ShowPopup(const std::string& popupTitle, const std::string& description, engine::Object* summoner,
                 std::function<void(T*)> processPopup = nullptr);
  template <class T>
  void HidePopup();

  // The popup of type T when it has been created (and still lives), else null.
  template <class T>
  T* Cached() const;

  static void Describe(engine::Fields<PopupManager>& f);

 private:
  template <class T>
  T* GetPopup();
  template <class T>
  T* GetPopupInstance();
  template <class T>
  static std::string GetPopupPath();

  // The untyped work of GetPopupInstance: load, place, cache; null (with the error line) when
  // the template is missing or carries no popup of the type.
  BasePopup* CreatePopup(std::type_index type, const std::string& path,
                         const std::function<BasePopup*(engine::Object&)>& find);
};

template <class T>
std::string PopupManager::GetPopupPath() {
  static_assert(std::is_base_of_v<BasePopup, T>);
  const engine::TypeInfo* info = engine::ComponentRegistry::Find(std::type_index(typeid(T)));
  return info ? info->name : std::string();
}

template <class T>
T* PopupManager::GetPopupInstance() {
  BasePopup* made = CreatePopup(typeid(T), GetPopupPath<T>(), [](engine::Object& root) -> BasePopup* {
    return root.GetComponentInChildren<T>(true);
  });
  return static_cast<T*>(made);
}

template <class T>
T* PopupManager::Cached() const {
  auto it = cachedPanels.find(typeid(T));
  return it == cachedPanels.end() ? nullptr : static_cast<T*>(it->second.Get());
}

template <class T>
T* PopupManager::GetPopup() {
  if (T* cached = Cached<T>()) return cached;
  return GetPopupInstance<T>();
}

template <class T>
void PopupManager::ShowPopup(bool, std::function<void(T*)> processPopup) {
  T* popup = GetPopup<T>();
  if (!popup) return;
  if (processPopup) processPopup(popup);
  popup->ClearCallbacks();
  popup->Display();
}

template <class T>
void PopupManager::ShowPopup(const std::string& popupTitle, const std::string& description,
                             std::function<void(T*)> processPopup) {
  T* popup = GetPopup<T>();
  if (!popup) return;
  if (processPopup) processPopup(popup);
  popup->ClearCallbacks();
  popup->Display(popupTitle, description, engine::Color::White(), engine::Color::White());
}

template <class T>
void PopupManager::ShowPopup(const std::string& popupTitle, const std::string& description, engine::Object* summoner,
                             std::function<void(T*)> processPopup) {
  T* popup = GetPopup<T>();
  if (!popup) return;
  if (processPopup) processPopup(popup);
  popup->SetSummoner(summoner);
  popup->ClearCallbacks();
  popup->Display(popupTitle, description, engine::Color::White(), engine::Color::White());
}

template <class T>
void PopupManager::HidePopup() {
  if (T* popup = Cached<T>()) popup->object().SetActive(false);
}

}  // namespace game
