#pragma once
// The map panel of the city: the city's picture in a masking frame with the player's car, the
// navigator's target, every other player's car and any named markers on it. Two modes: the
// navigator view (the car stays put and the picture turns and slides under it, at the
// navigator zoom) and the map view (the picture held still; dragged and zoomed by the player).
// Each switch of mode also flips whether the map is shown. The road navigator on the same
// object draws the route on the map's layer.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "game/map/MapSettings.h"
#include "platform/navigator/RoadNavigator.h"

namespace engine {
template <class T>
class Fields;
}

namespace game {

class Map : public engine::Component, public engine::IDragHandler {
 public:
  static constexpr float maxZoomValue = 3;
  static constexpr const char* kOtherPlayerPrefix = "other_player_";

  std::shared_ptr<LevelMapSettings> levelMapSettings;
  std::shared_ptr<Storage> storage;
  engine::Ref<engine::RectTransform> playerIconOnMap;
  engine::Ref<engine::RectTransform> targetIconOnMap;
  engine::Ref<engine::Object> selfObject;
  engine::Ref<engine::RectTransform> maskTransform;
  engine::Ref<engine::RectTransform> mapTransform;
  engine::Ref<engine::RectTransform> mapContainerTransform;
  engine::Ref<engine::Image> mapImage;
  std::shared_ptr<engine::Sprite> otherPlayerCar;
  engine::Ref<engine::Image> customNavigatorBG;
  engine::Ref<engine::Image> customNavigatorFG;
  // The tracked car: a designer may name one; otherwise the car marker of the local player.
  engine::Ref<engine::Object> navigatorPlayerTransform;
  engine::Ref<platform::RoadNavigator> navigator;
  float zoomValue = 1;
  engine::Vec2 carUIPosition{0, 0};
  engine::Vec3 carUIRealPosition{0, 0, 0};
  bool workAsNavigator = false;
  engine::Vec2 mapImageSize{0, 0};
  float lastPlayerZoom = 1;
  std::vector<engine::Ref<engine::Object>> iconsAddedToMap;

  // The map of the current scene (the last one woken), or null once it is gone.
  static Map* sceneInstance();

  static void Describe(engine::Fields<Map>& f);
  void OnAwake() override;
  void OnStart() override;
  void OnFrame() override;
  void OnDrag(engine::PointerEventData& e) override;

  void ShowAsMinimap();
  void ShowAsNavigator();
  engine::Object* AddObjectToMap(std::shared_ptr<engine::Sprite> icon, const engine::Vec3& worldPosition,
                                 const engine::Vec3& worldRotation, const std::string& iconName);
  void RemoveObjectFromMap(const std::string& iconName);
  void RemoveObjectsFromMap(const std::string& iconName);
  engine::Vec2 WorldToMinimapPosition(const engine::Vec3& worldPosition);
  void SetupMapImage();
  void MapPositionChange(engine::Vec2 mousePositionDelta);

  const Storage& MapStorage() const { return *storage; }
  const LevelMapSettings* GetLevelMapSettings() const { return levelMapSettings.get(); }
  engine::Vec2 RealMapScale() const { return levelMapSettings ? levelMapSettings->realMapScale : engine::Vec2(0, 0); }
  engine::Mask* mapMask() const;
  engine::Vec2 minimapOffset() const;
  engine::Vec3 targetUIRealPosition() const;
  bool visible() const;

 private:
  void HandleInput();
  void Zoom();
  void ApplyZoom();
  void OnPointsPositionChanged();
  void FindTrackedCar();
  void RefreshMarkers();
  bool IsMine(engine::Component& marker) const;
  int OwnerNumber(engine::Component& marker) const;

  // The car markers of the scene, found by their registered type name and gathered as
  // components join (never a walk over the whole scene a frame).
  std::vector<engine::Ref<engine::Component>> markers_;
  uint64_t markersSeenUpTo_ = 0;
  // The frame's own layout, put back when the navigator view returns after the map view
  // stretched it over its parent.
  struct FrameLayout {
    engine::Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  };
  FrameLayout navigatorFrame_{};
  bool warnedNoSettings_ = false;
};

}  // namespace game
