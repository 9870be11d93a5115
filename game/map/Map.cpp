/*
 * Shows a level's map picture with icons for the followed car, the other cars and the route
 * target. World positions are scaled into picture units, and that one conversion serves the icons
 * and the road navigator alike. The map has two modes: as navigator the layer shifts and turns
 * under a fixed car icon, and as full map the player zooms and drags it. OnAwake must come first,
 * since it fills in the storage and saves the navigator frame that later mode switches rely on.
 * After that each frame handles input, and if the map is shown and a car is found, rebuilds the
 * car icons and places everything.
 */
#include "game/map/Map.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/shell/ProfileStore.h"

namespace game {
namespace {

// The car marker and the network identity of a car are game components of other subsystems;
// the map knows them by their registered names and reads their fields through their tables.
constexpr const char* kMarkerType = "NavigatorPlayer";
constexpr const char* kNetworkObjectType = "NetworkObject";

// Each Map writes itself here in OnAwake, so the last one to wake is the one sceneInstance
// returns.
struct MapInstance {
  engine::Ref<Map> map;
};

// Gives an empty Value when the type, the field or its getter is missing, so callers check the
// kind of value before using it.
engine::Value ReadField(const engine::Component& c, const char* field) {
  const engine::TypeInfo* t = c.typeInfo();
  const engine::FieldInfo* f = t ? t->FindField(field) : nullptr;
  return f && f->get ? f->get(c) : engine::Value();
}

float Yaw(const engine::Quat& q) { return engine::EulerFromQuat(q).y; }

}  // namespace

Map* Map::sceneInstance() {
  return engine::Engine::Get().Service<MapInstance>().map.Get();
}

void Map::Describe(engine::Fields<Map>& f) {
  f.Field("levelMapSettings", &Map::levelMapSettings)
      .Field("storage", &Map::storage)
      .Field("playerIconOnMap", &Map::playerIconOnMap)
      .Field("targetIconOnMap", &Map::targetIconOnMap)
      .Field("selfObject", &Map::selfObject)
      .Field("maskTransform", &Map::maskTransform)
      .Field("mapTransform", &Map::mapTransform)
      .Field("mapContainerTransform", &Map::mapContainerTransform)
      .Field("mapImage", &Map::mapImage)
      .Field("otherPlayerCar", &Map::otherPlayerCar)
      .Field("customNavigatorBG", &Map::customNavigatorBG)
      .Field("customNavigatorFG", &Map::customNavigatorFG)
      .Field("navigatorPlayerTransform", &Map::navigatorPlayerTransform)
      .ReadOnly("zoomValue", [](const Map& m) { return m.zoomValue; })
      .ReadOnly("carUIPosition", [](const Map& m) { return m.carUIPosition; })
      .ReadOnly("carUIRealPosition", [](const Map& m) { return m.carUIRealPosition; })
      .ReadOnly("workAsNavigator", [](const Map& m) { return m.workAsNavigator; })
      .ReadOnly("mapImageSize", [](const Map& m) { return m.mapImageSize; })
      .ReadOnly("lastPlayerZoom", [](const Map& m) { return m.lastPlayerZoom; })
      .ReadOnly("minimapOffset", &Map::minimapOffset)
      .ReadOnly("visible", &Map::visible)
      .Operation("ShowAsMinimap", &Map::ShowAsMinimap)
      .Operation("ShowAsNavigator", &Map::ShowAsNavigator)
      .Operation("SetupMapImage", &Map::SetupMapImage)
      .Operation("RemoveObjectFromMap", &Map::RemoveObjectFromMap)
      .Operation("RemoveObjectsFromMap", &Map::RemoveObjectsFromMap);
}

void Map::OnAwake() {
  workAsNavigator = false;
  engine::Engine::Get().Service<MapInstance>().map = this;
  // The rest of the class reads storage without checking it, so a default one has to exist before
  // anything else runs.
  if (!storage) storage = std::make_shared<Storage>();
  if (!levelMapSettings) {
    // Unset, the scene's own record: "map/DriveCity" for the scene "Drive City".
    std::string name = object().scene().name();
    std::erase(name, ' ');
    levelMapSettings = engine::Resources::Load<LevelMapSettings>("map/" + name);
  }
  navigator = object().GetComponent<platform::RoadNavigator>();
  if (engine::Mask* m = mapMask()) m->SetEnabled(true);
  if (auto* rt = playerIconOnMap.Get())
    if (auto* img = rt->object().GetComponent<engine::Image>()) img->sprite = storage->playerIcon;
  if (auto* rt = targetIconOnMap.Get())
    if (auto* img = rt->object().GetComponent<engine::Image>()) img->sprite = storage->targetIcon;
  // Remember the frame as laid out in the scene. ShowAsMinimap stretches it over its parent, and
  // ShowAsNavigator puts these values back.
  if (auto* frame = maskTransform.Get())
    navigatorFrame_ = {frame->anchorMin, frame->anchorMax, frame->pivot, frame->anchoredPosition, frame->sizeDelta};
  if (platform::RoadNavigator* nav = navigator.Get()) {
    platform::NavigatorSettings s;
    s.mapIconsScaling = storage->mapIconsScaling;
    s.navigatorIconsScaling = storage->navigatorIconsScaling;
    s.linesColor = storage->linesColor;
    s.lineWidthInPx = storage->lineWidthInPx;
    s.rebuildLineEverySeconds = storage->rebuildLineEverySeconds;
    s.useThreadingForOptimization = storage->useThreadingForOptimization;
    s.lineTemplate = storage->lineTemplate;
    s.connectorCircleTemplate = storage->connectorCircleTemplate;
    nav->SetSettings(s);
    // The callback holds a reference that can turn empty, not a bare pointer, so a call after the
    // map is gone gets (0, 0).
    engine::Ref<Map> self(this);
    nav->AttachMap(
        [self](const engine::Vec3& w) {
          Map* m = self.Get();
          return m ? m->WorldToMinimapPosition(w) : engine::Vec2(0, 0);
        },
        mapTransform.Get());
  }
  // The picture lies under everything else on the layer: the route, then the icons.
  if (engine::Image* image = mapImage.Get(); image && mapTransform && image->object().parent() == &mapTransform->object())
    image->object().SetAsFirstSibling();
}

void Map::OnStart() {
  SetupMapImage();
  // ShowAsNavigator flips the active flag, so the object is switched off first to end up shown.
  if (engine::Object* o = selfObject.Get()) o->SetActive(false);
  ShowAsNavigator();
}

bool Map::visible() const {
  engine::Object* o = selfObject.Get();
  return o && o->activeSelf();
}

engine::Mask* Map::mapMask() const {
  engine::RectTransform* frame = maskTransform.Get();
  return frame ? frame->object().GetComponent<engine::Mask>() : nullptr;
}

// In navigator mode this is half the picture size minus the car's map position; ShowAsMinimap sets
// it back to zero.
engine::Vec2 Map::minimapOffset() const {
  engine::RectTransform* layer = mapTransform.Get();
  return layer ? layer->anchoredPosition : engine::Vec2(0, 0);
}

engine::Vec3 Map::targetUIRealPosition() const {
  engine::RectTransform* t = targetIconOnMap.Get();
  if (!t) return {0, 0, 0};
  const engine::Vec2 p = t->position();
  return {p.x, p.y, 0};
}

void Map::SetupMapImage() {
  engine::Image* image = mapImage.Get();
  if (!levelMapSettings || !image) {
    // Positions are converted many times a frame and may lead back here while the size is still
    // zero, so the error is logged once only.
    if (!warnedNoSettings_) engine::Log::Error("Map: no level map settings or map image; the map stays empty");
    warnedNoSettings_ = true;
    return;
  }
  image->sprite = levelMapSettings->mapSprite;
  image->SetNativeSize();
  if (engine::RectTransform* rt = image->rectTransform()) {
    // Read after SetNativeSize, so the size is that of the sprite itself. Position conversion,
    // drag limits and the navigator pivot all build on it.
    const engine::Rect r = rt->rect();
    mapImageSize = {r.width, r.height};
  }
  if (engine::RectTransform* c = mapContainerTransform.Get()) {
    c->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Horizontal, mapImageSize.x);
    c->SetSizeWithCurrentAnchors(engine::RectTransform::Axis::Vertical, mapImageSize.y);
  }
}

// Maps world x and z linearly onto the picture: the distance from baseOffset, as a share of
// realMapScale, times the picture size. With offset (100, 200), scale (1000, 1000) and a 2048 by
// 2048 picture, world x 600 and z 700 give (1024, 1024). Points off the map are not clamped.
engine::Vec2 Map::WorldToMinimapPosition(const engine::Vec3& worldPosition) {
  // A caller may ask before OnStart has set up the picture, so the size is fetched on demand.
  if (mapImageSize == engine::Vec2(0, 0)) SetupMapImage();
  if (!levelMapSettings) return {0, 0};
  const engine::Vec2 d{worldPosition.x - levelMapSettings->baseOffset.x, worldPosition.z - levelMapSettings->baseOffset.y};
  const engine::Vec2 scale = levelMapSettings->realMapScale;
  // An unset extent would divide by zero: such a map shows everything at its corner.
  if (scale.x == 0 || scale.y == 0) return {0, 0};
  return {d.x / scale.x * mapImageSize.x, d.y / scale.y * mapImageSize.y};
}

void Map::OnFrame() {
  // Input comes before the visibility check, otherwise the keys could not bring a hidden map back.
  HandleInput();
  if (!visible()) return;
  RefreshMarkers();
  FindTrackedCar();
  engine::Object* car = navigatorPlayerTransform.Get();
  if (!car) return;

  // Other cars' icons are thrown away and made anew each frame, so cars that left or went inactive
  // need no tracking of their own.
  RemoveObjectsFromMap(kOtherPlayerPrefix);
  for (const auto& ref : markers_) {
    engine::Component* marker = ref.Get();
    if (!marker || !marker->object().activeInHierarchy() || IsMine(*marker)) continue;
    const engine::Transform& t = marker->object().transform();
    AddObjectToMap(otherPlayerCar, t.position(), {0, 0, -Yaw(t.rotation())},
                   kOtherPlayerPrefix + std::to_string(OwnerNumber(*marker)));
  }

  const engine::Transform& carT = car->transform();
  carUIPosition = WorldToMinimapPosition(carT.position());
  engine::RectTransform* player = playerIconOnMap.Get();
  if (player) {
    player->anchoredPosition = carUIPosition;
    // The map turns about z against the car's heading about y, hence the minus; the offset makes
    // up for the way the icon is drawn.
    player->transform().SetLocalEulerAngles({0, 0, storage->busIconAngleOffset - Yaw(carT.localRotation())});
  }
  platform::RoadNavigator* nav = navigator.Get();
  if (nav) nav->SetOrigin(carT.position());
  if (engine::RectTransform* target = targetIconOnMap.Get(); target && nav) target->anchoredPosition = nav->targetMapPosition();

  engine::RectTransform* layer = mapTransform.Get();
  // A picture size of zero would divide by zero in the pivot below.
  if (workAsNavigator && layer && mapImageSize.x > 0 && mapImageSize.y > 0) {
    const engine::Vec2 half = mapImageSize * 0.5f;
    // Pivot and shift work as a pair: the layer turns about the car's spot, and that spot lands in
    // the middle. For a 2048 by 2048 picture and a car at (512, 1536), the pivot is (0.25, 0.75)
    // and the shift (512, -512).
    layer->anchoredPosition = half - carUIPosition;
    layer->pivot = {carUIPosition.x / mapImageSize.x, carUIPosition.y / mapImageSize.y};
    // Must be read before the icon's angle is overwritten below; it still holds the offset minus
    // the heading, set earlier this frame.
    const float z = player ? player->transform().localEulerAngles().z : 0;
    const float off = storage->busIconAngleOffset;
    // This comes down to off - z, which is the car's heading. With an offset of 90 and a heading
    // of 30, z is 60 and the layer turns by 180 - 60 - 90 = 30.
    layer->transform().SetLocalEulerAngles({0, 0, 2 * off - z - off});
    if (player) {
      player->anchoredPosition = half;
      player->transform().SetLocalEulerAngles({0, 0, off});
    }
    OnPointsPositionChanged();
  }

  // Markers stay upright on screen while the layer turns; other cars keep their heading.
  const float layerZ = layer ? layer->transform().localEulerAngles().z : 0;
  for (const auto& ref : iconsAddedToMap) {
    engine::Object* icon = ref.Get();
    if (!icon) continue;
    // The prefix is looked for anywhere in the name, so an icon that should stay upright must not
    // contain it.
    if (icon->name().find(kOtherPlayerPrefix) == std::string::npos)
      icon->transform().SetLocalRotation(engine::AngleAxis(-layerZ, {0, 0, 1}));
    if (nav) nav->ScaleIcon(*icon, workAsNavigator);
  }
  if (nav) {
    if (player) nav->ScaleIcon(player->object(), workAsNavigator);
    if (engine::RectTransform* target = targetIconOnMap.Get()) nav->ScaleIcon(target->object(), workAsNavigator);
  }
  if (player) {
    // Read last, because navigator mode replaces the icon position set earlier in the frame.
    const engine::Vec2 p = player->position();
    carUIRealPosition = {p.x, p.y, 0};
  }
}

// Keeps markers_ up to date without scanning the whole scene each frame. markersSeenUpTo_ is the
// order number the next component would have had at the last look. If it was 120 and is now 123,
// the walk checks 122, 121 and 120 and stops at 119.
void Map::RefreshMarkers() {
  engine::Scene& scene = object().scene();
  if (scene.nextComponentOrder() != markersSeenUpTo_) {
    // Newcomers only: the scene's list is in joining order, so walk back to the last one seen.
    const auto& all = scene.components();
    std::vector<engine::Ref<engine::Component>> fresh;
    for (auto it = all.rbegin(); it != all.rend() && (*it)->order() >= markersSeenUpTo_; ++it) {
      engine::Component* c = *it;
      if (c->IsAlive() && c->typeInfo() && c->typeInfo()->name == kMarkerType) fresh.push_back(c);
    }
    // The walk collected newcomers last to first; reversing them keeps joining order, which
    // decides the car FindTrackedCar picks.
    markers_.insert(markers_.end(), fresh.rbegin(), fresh.rend());
    markersSeenUpTo_ = scene.nextComponentOrder();
  }
  std::erase_if(markers_, [](const engine::Ref<engine::Component>& r) { return !r; });
}

// A marker with no such field, or one that is not a boolean, counts as somebody else's.
bool Map::IsMine(engine::Component& marker) const {
  const engine::Value v = ReadField(marker, "isMine");
  return v.isBool() && v.boolean();
}

// The number only goes into the icon's name. Cars without one share 0, which does no harm as those
// icons are removed by prefix.
int Map::OwnerNumber(engine::Component& marker) const {
  for (engine::Component* c : marker.object().GetComponents<engine::Component>())
    if (c->typeInfo() && c->typeInfo()->name == kNetworkObjectType) {
      const engine::Value v = ReadField(*c, "ownerActorNr");
      if (v.isInt()) return int(v.integer());
    }
  return 0;
}

// Keeps the car already followed for as long as its reference holds, and searches again only once
// that is empty. In the "single" game mode any active marker will do, otherwise it must be the
// player's own. The loop doesn't stop at a match, so the latest to join wins.
void Map::FindTrackedCar() {
  if (navigatorPlayerTransform) return;
  const bool single = ProfileStore::ReadText("game_mode") == "single";
  engine::Object* chosen = nullptr;
  for (const auto& ref : markers_) {
    engine::Component* marker = ref.Get();
    if (!marker || !marker->object().activeInHierarchy()) continue;
    if (single || IsMine(*marker)) chosen = &marker->object();
  }
  if (chosen) navigatorPlayerTransform = chosen;
}

void Map::HandleInput() {
  if (engine::Input::GetKeyDown(storage->showMapKey)) ShowAsMinimap();
  if (engine::Input::GetKeyDown(storage->showNavigatorKey)) ShowAsNavigator();
  // Checked after the keys, so a switch to the full map takes zoom input in the same frame.
  if (!workAsNavigator && visible()) Zoom();
}

void Map::Zoom() {
  // The factor 60 makes the frame time count as 1 at 60 frames a second: an axis value of 0.1 at
  // speed 2 then adds 0.2.
  float v = zoomValue + engine::Input::GetAxis("Mouse ScrollWheel") * engine::Time::deltaTime() * 60 * storage->mapZoomSpeed;
  v = std::clamp(v, 1.0f, maxZoomValue);
  // lastPlayerZoom keeps the player's own choice while navigator mode uses its fixed zoom.
  zoomValue = lastPlayerZoom = v;
  ApplyZoom();
  // A zero move still clamps, which pulls the map back within its limits after zooming out.
  // ApplyZoom has to run first, as the limits come from the container's scale.
  MapPositionChange({0, 0});
}

void Map::ApplyZoom() {
  if (engine::RectTransform* c = mapContainerTransform.Get()) c->transform().SetLocalScale({zoomValue, zoomValue, zoomValue});
  OnPointsPositionChanged();
}

void Map::OnDrag(engine::PointerEventData& e) {
  if (workAsNavigator || !storage->allowDragMapByMouse) return;
  MapPositionChange(e.delta);
}

// Moves the container by delta, but no further than half the scaled picture either way. A picture
// 1000 wide at zoom 2 may shift by 500 * 2 = 1000 left or right.
void Map::MapPositionChange(engine::Vec2 delta) {
  engine::RectTransform* c = mapContainerTransform.Get();
  if (!c) return;
  engine::Vec2 p = c->anchoredPosition + delta;
  const engine::Vec2 limit = mapImageSize / 2.0f * c->transform().localScale().x;
  p.x = std::clamp(p.x, -limit.x, limit.x);
  p.y = std::clamp(p.y, -limit.y, limit.y);
  c->anchoredPosition = p;
  OnPointsPositionChanged();
}

// Each call flips the object between shown and hidden, while the mode, zoom and frame are set
// either way. A call on a visible map therefore hides it.
void Map::ShowAsNavigator() {
  if (engine::Object* o = selfObject.Get()) o->SetActive(!o->activeSelf());
  workAsNavigator = true;
  // lastPlayerZoom is left alone here, so ShowAsMinimap can return to it.
  zoomValue = storage->navigatorZoom;
  if (engine::RectTransform* frame = maskTransform.Get()) {
    frame->anchorMin = navigatorFrame_.anchorMin;
    frame->anchorMax = navigatorFrame_.anchorMax;
    frame->pivot = navigatorFrame_.pivot;
    frame->anchoredPosition = navigatorFrame_.anchoredPosition;
    frame->sizeDelta = navigatorFrame_.sizeDelta;
  }
  ApplyZoom();
  if (engine::Image* bg = customNavigatorBG.Get()) bg->SetEnabled(true);
  if (engine::Image* fg = customNavigatorFG.Get()) fg->SetEnabled(true);
}

void Map::ShowAsMinimap() {
  if (engine::Object* o = selfObject.Get()) o->SetActive(!o->activeSelf());
  if (engine::RectTransform* c = mapContainerTransform.Get()) c->anchoredPosition = {0, 0};
  // Undo the shift, pivot and turn that navigator mode gave the layer, as OnFrame leaves them
  // alone in this mode.
  if (engine::RectTransform* layer = mapTransform.Get()) {
    layer->anchoredPosition = {0, 0};
    layer->pivot = {0.5f, 0.5f};
    layer->transform().SetLocalEulerAngles({0, 0, 0});
  }
  // Anchors at opposite corners with no extra size make the frame fill its parent.
  if (engine::RectTransform* frame = maskTransform.Get()) {
    frame->anchoredPosition = {0, 0};
    frame->sizeDelta = {0, 0};
    frame->pivot = {0.5f, 0.5f};
    frame->anchorMin = {0, 0};
    frame->anchorMax = {1, 1};
  }
  workAsNavigator = false;
  zoomValue = lastPlayerZoom;
  ApplyZoom();
  if (engine::Image* bg = customNavigatorBG.Get()) bg->SetEnabled(false);
  if (engine::Image* fg = customNavigatorFG.Get()) fg->SetEnabled(false);
}

// Puts an icon on the map layer and lists it, so that OnFrame scales it and the Remove methods
// find it by name. Returns null when there is no layer.
engine::Object* Map::AddObjectToMap(std::shared_ptr<engine::Sprite> icon, const engine::Vec3& worldPosition,
                                    const engine::Vec3& worldRotation, const std::string& iconName) {
  engine::RectTransform* layer = mapTransform.Get();
  if (!layer) return nullptr;
  engine::Object* o = storage->iconTemplate ? engine::Instantiate(storage->iconTemplate, &layer->object()) : nullptr;
  if (!o) {
    // Without a template: a plain picture the size of the icon.
    o = object().scene().CreateObject(iconName, &layer->object());
    auto* rt = o->AddComponent<engine::RectTransform>();
    // Anchored at the parent's zero corner, because converted positions count from the corner of
    // the picture, not its middle.
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->sizeDelta = {48, 48};
    // The icon must not catch the pointer, or it would get in the way of dragging the map.
    o->AddComponent<engine::Image>()->raycastTarget = false;
  }
  o->SetName(iconName);
  if (auto* rt = o->GetComponent<engine::RectTransform>()) rt->anchoredPosition = WorldToMinimapPosition(worldPosition);
  o->transform().SetLocalEulerAngles(worldRotation);
  if (auto* img = o->GetComponentInChildren<engine::Image>(true)) img->sprite = std::move(icon);
  iconsAddedToMap.push_back(o);
  return o;
}

// Removes the first icon with exactly this name. It returns straight after the erase, which leaves
// the iterator invalid.
void Map::RemoveObjectFromMap(const std::string& iconName) {
  for (auto it = iconsAddedToMap.begin(); it != iconsAddedToMap.end(); ++it) {
    engine::Object* o = it->Get();
    if (!o || o->name() != iconName) continue;
    engine::Destroy(o);
    iconsAddedToMap.erase(it);
    return;
  }
}

// Matches any icon whose name contains the text, which is how OnFrame clears all other cars by
// prefix. An empty text would match every living icon.
void Map::RemoveObjectsFromMap(const std::string& iconName) {
  std::erase_if(iconsAddedToMap, [&](const engine::Ref<engine::Object>& r) {
    engine::Object* o = r.Get();
    if (!o || o->name().find(iconName) == std::string::npos) return false;
    engine::Destroy(o);
    return true;
  });
}

// Called whenever the map is moved, zoomed or turned; the navigator is told only if it does its
// computing on a worker thread.
void Map::OnPointsPositionChanged() {
  platform::RoadNavigator* nav = navigator.Get();
  if (nav && nav->computesOnWorkerThread()) nav->PointsPositionChanged();
}

}  // namespace game
