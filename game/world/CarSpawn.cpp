/*
 * Puts the player's car into the city and dresses it from the profile. SpawnSinglePlayer picks the
 * car in OnStart, and Spawn then places it and hands it to the camera and the traffic. The wheel
 * and paint components do not call the spawner or each other: each reads the selected car's id
 * from the profile in its own OnStart and builds the other keys from it. The wheel component also
 * adds the tuning bonuses, and the last component only draws a text box on the screen.
 */
#include "game/world/CarSpawn.h"

#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/ads/AdsManager.h"
#include "game/shell/ProfileKeys.h"
#include "game/shell/ProfileStore.h"
#include "game/world/LocalCar.h"
#include "platform/loading/LoadingScreenService.h"
#include "platform/online/RoomsClient.h"
#include "platform/vehicle/ChaseCamera.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/VehicleSettings.h"

namespace game {

using engine::Object;
using engine::Vec3;

// ---- SpawnSinglePlayer ---------------------------------------------------------------------

void SpawnSinglePlayer::OnStart() {
  // Only the key's presence counts, not its value. A tutorial_ended already set on the component
  // stays true without it.
  if (ProfileStore::Contains("tutorial_ended")) tutorial_ended = true;
  if (!tutorial_ended) {
    selectedCarIndex = 5;  // the car of the tutorial
    return;
  }
  selectedCarIndex = ProfileStore::ReadInt("selected_car_id");
  // An id of 0 means no test drive. With selected car 2 and test drive 4, car 4 is used this time
  // and car 2 the next, since selected_car_id itself is not touched.
  if (ProfileStore::Contains("testdriveid") && ProfileStore::ReadInt("testdriveid") != 0) {
    selectedCarIndex = ProfileStore::ReadInt("testdriveid");
    ProfileStore::WriteInt("testdriveid", 0);  // a test drive is used once
    if (Object* panel = testDrivePanel.Get()) panel->SetActive(true);
  }
}

// Measures to each body's position, not to its surface, so blockedRadius has to allow for the size
// of a car. Kinematic bodies never block.
bool SpawnSinglePlayer::Blocked(const Vec3& at) const {
  for (auto* body : engine::FindObjectsOfType<engine::Rigidbody>())
    if (!body->isKinematic && glm::length(body->position() - at) < blockedRadius) return true;
  return false;
}

void SpawnSinglePlayer::Spawn() {
  if (spawnPoints.empty()) {
    engine::Log::Error("SpawnSinglePlayer: no spawn points");
    return;
  }
  int index = RandomInt(0, int(spawnPoints.size()) - 1);
  Object* point = nullptr;
  if (tutorial_ended) {
    // A point another car stands on is passed over for the next free one.
    for (size_t tried = 0; tried < spawnPoints.size(); ++tried) {
      // Walks the whole list once, wrapping at the end: with 4 points and a start at 2 the order
      // is 2, 3, 0, 1.
      int i = int((size_t(index) + tried) % spawnPoints.size());
      Object* p = spawnPoints[size_t(i)].Get();
      if (!p) continue;
      // The first point that exists is kept as a fallback, so when all of them are blocked the car
      // still spawns there.
      if (!point) point = p, lastSpawnIndex_ = i;
      // Tests the same raised spot where the car will be placed below, one kUp above the point.
      if (!Blocked(p->transform().position() + engine::kUp)) {
        point = p, lastSpawnIndex_ = i;
        break;
      }
    }
  } else {
    // The tutorial uses its first point as it is, without the Blocked test; the index 0 recorded
    // here refers to tutorialSpawnPoints.
    point = tutorialSpawnPoints.empty() ? nullptr : tutorialSpawnPoints[0].Get();
    lastSpawnIndex_ = 0;
    if (engine::Object* route = tutorialRoute.Get()) route->SetActive(true);
  }
  if (!point) {
    engine::Log::Error("SpawnSinglePlayer: the spawn point is missing");
    return;
  }
  Vec3 position = point->transform().position() + engine::kUp;
  engine::Quat r = point->transform().rotation();
  // Dropping x and z and normalizing keeps only the turn about the vertical axis, so a tilted
  // point still gives a level car. A pure turn of 90 degrees, about (0.707, 0, 0.707, 0), passes
  // unchanged.
  engine::Quat rotation = glm::normalize(engine::Quat(r.w, 0, r.y, 0));

  // The negative test comes first because the cast to size_t would turn -1 into a huge number.
  if (selectedCarIndex < 0 || size_t(selectedCarIndex) >= selectableVehicles.size()) {
    engine::Log::Error("SpawnSinglePlayer: there is no car " + std::to_string(selectedCarIndex) + "; car 0 is spawned instead");
    selectedCarIndex = 0;
  }
  // An empty list also enters the branch above, which sets index 0; stopping here keeps that index
  // from being used on it.
  if (selectableVehicles.empty()) {
    engine::Log::Error("SpawnSinglePlayer: no cars to spawn");
    return;
  }
  const std::string path = kTemplateFolder + selectableVehicles[size_t(selectedCarIndex)];
  engine::TemplateRef t = engine::Resources::LoadTemplate(path);
  if (!t) {
    engine::Log::Error("SpawnSinglePlayer: There was no car template at " + path + "!");
    return;
  }
  // Played online, the car is the rooms client's networked copy, which every player of the room
  // receives and the local player owns; outside a room the client makes a plain local copy.
  Object* car = ProfileStore::ReadText("game_mode") == "multi" ? platform::RoomsClient::Get().Instantiate(path, position, rotation)
                                                              : engine::Instantiate(t, position, rotation);
  if (!car) return;
  // Has to be set before AttacheCarToTrafficSystem, which takes the car from this field and does
  // nothing while it is empty.
  spawnedCar = car;
  if (auto* c = car->GetComponent<platform::VehicleController>()) c->SetCanControl(true);
  if (auto* cam = engine::FindObjectOfType<platform::ChaseCamera>()) cam->SetPlayerCar(car);
  AttacheCarToTrafficSystem();
  if (AdsManager* ads = AdsManager::instance(); ads && !ads->isBannerInView) ads->RequestBannerTop();
}

void SpawnSinglePlayer::AttacheCarToTrafficSystem() {
  platform::TrafficSystem* traffic = trafficComponent.Get();
  Object* car = spawnedCar.Get();
  if (!traffic || !car) return;
  // The car is handed over before the traffic starts, so it has the player's position from the
  // beginning.
  traffic->SetPlayerTransform(car);
  traffic->StartTraffic();
}

void SpawnSinglePlayer::InitBehavior() {
  // A value outside 0 to 5 leaves both the shared settings and the scene alone; otherwise the
  // scene is reloaded so that it starts under the new behavior.
  if (selectedBehaviorIndex < 0 || selectedBehaviorIndex > 5) return;
  platform::VehicleSettings::Get().behaviorType = selectedBehaviorIndex;
  RestartScene();
}

void SpawnSinglePlayer::RestartScene() { engine::SceneManager::LoadScene(engine::SceneManager::activeBuildIndex()); }

void SpawnSinglePlayer::load_scene(const std::string& sceneName) {
  // The ads are optional: without a manager the scene loads all the same.
  if (AdsManager* ads = AdsManager::instance()) {
    ads->DestroyBannerTop();
    ads->showInterstitial();
  }
  platform::LoadingScreenService::Instance().Load(sceneName, false, "LoadScreen");
}

void SpawnSinglePlayer::Describe(engine::Fields<SpawnSinglePlayer>& f) {
  f.Field("selectableVehicles", &SpawnSinglePlayer::selectableVehicles)
      .Field("selectedBehaviorIndex", &SpawnSinglePlayer::selectedBehaviorIndex)
      .Field("selectedCarIndex", &SpawnSinglePlayer::selectedCarIndex)
      .Field("spawnPoints", &SpawnSinglePlayer::spawnPoints)
      .Field("tutorialSpawnPoints", &SpawnSinglePlayer::tutorialSpawnPoints)
      .Field("tutorialRoute", &SpawnSinglePlayer::tutorialRoute)
      .Field("trafficComponent", &SpawnSinglePlayer::trafficComponent)
      .Field("testDrivePanel", &SpawnSinglePlayer::testDrivePanel)
      .Field("spawnedCar", &SpawnSinglePlayer::spawnedCar)
      .Field("tutorial_ended", &SpawnSinglePlayer::tutorial_ended)
      .Field("blockedRadius", &SpawnSinglePlayer::blockedRadius)
      .ReadOnly("lastSpawnIndex", &SpawnSinglePlayer::lastSpawnIndex)
      .Operation("Spawn", &SpawnSinglePlayer::Spawn)
      .Operation("SelectBehavior", &SpawnSinglePlayer::SelectBehavior)
      .Operation("InitBehavior", &SpawnSinglePlayer::InitBehavior)
      .Operation("RestartScene", &SpawnSinglePlayer::RestartScene)
      .Operation("load_scene", &SpawnSinglePlayer::load_scene)
      .Operation("AttacheCarToTrafficSystem", &SpawnSinglePlayer::AttacheCarToTrafficSystem);
}

// ---- WheelMapController --------------------------------------------------------------------

void AddStageBonuses(platform::VehicleController& c, int carId, float torquePerAccelerationStage) {
  // The stages are kept per car, under a prefix followed by the car's id. Apart from the nitro
  // capacity, the bonuses are added to what the controller already has, so a second call on the
  // same controller would count them twice.
  const std::string id = std::to_string(carId);
  const int speed = ProfileStore::ReadInt(keys::kSpeedStagePrefix + id);
  const int acceleration = ProfileStore::ReadInt(keys::kAccelerationStagePrefix + id);
  const int handling = ProfileStore::ReadInt(keys::kHandlingStagePrefix + id);
  const int braking = ProfileStore::ReadInt(keys::kBrakingStagePrefix + id);
  const int nitro = ProfileStore::ReadInt(keys::kNitroStagePrefix + id);
  // With 50 torque per stage, acceleration stage 2 adds 100. In the same way braking stage 2 adds
  // 100, handling stage 2 adds 0.4 and speed stage 3 adds 24; stage 0 adds nothing.
  c.engineTorque += float(acceleration) * torquePerAccelerationStage;
  c.brakeTorque += float(braking * 50);
  // Stage 0 leaves the controller's own nitro setup as it was, while stage 3 enables nitro and
  // sets the capacity to 150, replacing the former value.
  if (nitro != 0) {
    c.nitroEnabled = true;
    c.nitroCapacity = float(nitro * 50);
  }
  c.steerHelperLinearVelStrength += float(handling) * 0.2f;
  c.maxSpeed += float(speed * 8);
}

void WheelMapController::OnStart() {
  wheels = engine::Resources::LoadAllTemplates("wheels");
  // The anchors are looked up under this object's own path. One that is not found stays empty, and
  // ChangeWheels then leaves that corner without a wheel.
  const std::string base = object().Path() + "/Wheel Models/";
  current_wheel_FL = engine::Find(base + "FL");
  current_wheel_FR = engine::Find(base + "FR");
  current_wheel_RL = engine::Find(base + "RL");
  current_wheel_RR = engine::Find(base + "RR");
  // Has to be filled before ChangeWheels, which scales each copy by it.
  wheel_sizes = {m_WheelSize, m_WheelSize, m_WheelSize};
  current_car_id = ProfileStore::ReadInt("selected_car_id");
  current_wheels_id = ProfileStore::ReadInt("selected_wheels_for_car_" + std::to_string(current_car_id));
  ChangeWheels(current_wheels_id);

  // Bonuses go in here, once per start, and not in ChangeWheels, which can run many times on one
  // car.
  if (auto* c = object().GetComponent<platform::VehicleController>()) AddStageBonuses(*c, current_car_id, 50);
}

// Replaces all four models with copies of one set. The choice lasts only as long as this
// component, as nothing here writes it to the profile.
void WheelMapController::ChangeWheels(int32_t id) {
  if (wheels.empty()) {
    engine::Log::Error("WheelMapController on '" + object().name() + "': there are no wheel sets");
    return;
  }
  if (id < 0 || size_t(id) >= wheels.size()) {
    engine::Log::Error("WheelMapController: there is no wheel set " + std::to_string(id) + "; set 0 is fitted instead");
    id = 0;
  }
  current_wheels_id = id;
  // The old models go first, or they would remain under the anchors together with the new ones.
  for (auto* model : {&FL, &FR, &RL, &RR})
    if (Object* o = model->Get()) engine::Destroy(o);
  // Both arrays share the order FL, FR, RL, RR; the test for indices 1 and 3 below relies on it to
  // find the right-hand side.
  engine::Ref<Object>* models[4] = {&FL, &FR, &RL, &RR};
  Object* anchors[4] = {current_wheel_FL.Get(), current_wheel_FR.Get(), current_wheel_RL.Get(), current_wheel_RR.Get()};
  for (int i = 0; i < 4; ++i) {
    if (!anchors[i]) {
      // Drops the reference to the model destroyed above, since no new one takes its place.
      models[i]->Reset();
      continue;
    }
    Object* copy = engine::Instantiate(wheels[size_t(id)], anchors[i]);
    *models[i] = copy;
    if (!copy) continue;
    if (i == 1 || i == 3)  // right-hand copies face outwards
      copy->transform().SetLocalRotation(copy->transform().localRotation() * engine::AngleAxis(180, engine::kUp));
    copy->transform().SetLocalScale(wheel_sizes);
  }
}

void WheelMapController::Describe(engine::Fields<WheelMapController>& f) {
  f.Field("m_WheelSize", &WheelMapController::m_WheelSize)
      .Field("FL", &WheelMapController::FL)
      .Field("FR", &WheelMapController::FR)
      .Field("RL", &WheelMapController::RL)
      .Field("RR", &WheelMapController::RR)
      .Field("current_wheel_FL", &WheelMapController::current_wheel_FL)
      .Field("current_wheel_FR", &WheelMapController::current_wheel_FR)
      .Field("current_wheel_RL", &WheelMapController::current_wheel_RL)
      .Field("current_wheel_RR", &WheelMapController::current_wheel_RR)
      .Field("wheel_sizes", &WheelMapController::wheel_sizes)
      .Field("wheels", &WheelMapController::wheels)
      .Field("current_wheels_id", &WheelMapController::current_wheels_id)
      .Field("current_car_id", &WheelMapController::current_car_id)
      .Operation("ChangeWheels", &WheelMapController::ChangeWheels);
}

// ---- CarCustomizationMap -------------------------------------------------------------------

void CarCustomizationMap::GetChildObject(Object& parent, const std::string& _tag) {
  // Goes depth first, adding a parent before its children, and never tests the object it was first
  // called on. A child that is no longer alive is skipped with everything below it.
  for (Object* child : parent.children()) {
    if (!child->IsAlive()) continue;
    if (child->CompareTag(_tag)) color_materials.emplace_back(child);
    GetChildObject(*child, _tag);
  }
}

Object* CarCustomizationMap::FindObjectwithTag(const std::string& _tag) {
  // Without the clear, a second search would return the first hit of the one before. All matches
  // stay in color_materials, though only the first is returned.
  color_materials.clear();
  GetChildObject(object(), _tag);
  return color_materials.empty() ? nullptr : color_materials.front().Get();
}

void CarCustomizationMap::OnStart() {
  color_tag_game_object = FindObjectwithTag("ColorBody");
  Object* body = color_tag_game_object.Get();
  auto* renderer = body ? body->GetComponent<engine::MeshRenderer>() : nullptr;
  current_materials = renderer ? renderer->materials() : std::vector<std::shared_ptr<engine::Material>>{};
  // The renderer's copy carries the source name plus a suffix, so "Paint" is matched by "Paint
  // (Instance)". If several match, the last one is kept; if none does, no color is applied.
  if (m_MyCarMaterial)
    for (const auto& m : current_materials)
      if (m && m->name == m_MyCarMaterial->name + " (Instance)") current_material = m;
  car_id = ProfileStore::ReadInt("selected_car_id");
  car_color = ProfileStore::ReadColor("pait_car_" + std::to_string(car_id));
  if (current_material) current_material->SetColor("_Color", car_color);
}

void CarCustomizationMap::Describe(engine::Fields<CarCustomizationMap>& f) {
  f.Field("m_MyCarMaterial", &CarCustomizationMap::m_MyCarMaterial)
      .Field("car_id", &CarCustomizationMap::car_id)
      .Field("car_color", &CarCustomizationMap::car_color)
      .Field("color_tag_game_object", &CarCustomizationMap::color_tag_game_object)
      .ReadOnly("current_materials", [](const CarCustomizationMap& c) {
        std::vector<std::string> out;
        // A missing material is listed as an empty name, so the positions still match the
        // renderer's slots.
        for (const auto& m : c.current_materials) out.push_back(m ? m->name : "");
        return out;
      })
      .ReadOnly("current_material", [](const CarCustomizationMap& c) { return c.current_material ? c.current_material->name : std::string(); })
      .ReadOnly("color_materials", [](const CarCustomizationMap& c) { return int64_t(c.color_materials.size()); });
}

// ---- CarCustomizationGamePlay --------------------------------------------------------------

void CarCustomizationGamePlay::OnStart() {
  // Any positive value would do: OnGui draws while the duration is above 0 and does not count a
  // permanent message down.
  if (messagePermanent) messageDuration_ = 1;
}

void CarCustomizationGamePlay::OnGui() {
  if (!(messageDuration_ > 0)) return;
  // Time is taken off only in the repaint pass, so other passes of OnGui in the same frame do not
  // shorten the message.
  if (!messagePermanent && engine::Gui::repainting()) messageDuration_ -= engine::Time::deltaTime();
  // The style is a copy, so the font size set below does not alter the skin. It has to be set
  // before CalcSize, which measures the text with it.
  engine::GuiStyle style = guiSkin ? guiSkin->box : engine::Gui::currentSkin().box;
  const float x = boxPosition.x - 0.1f * boxW;
  // Turns a height measured from the bottom into one measured from the top: on a screen 1080 high,
  // boxPosition.y 200 and boxH 100 give 1080 - 200 - 50 = 830.
  const float y = float(engine::Screen::height()) - boxPosition.y - 0.5f * boxH;
  style.fontSize = 10;
  engine::Gui::contentColor = color;
  engine::Vec2 size = style.CalcSize(text);
  // offsetX is a factor and offsetY a distance: for text 100 wide, offsetX 1 moves the box 50 left
  // and so centers it on x, while 0 starts it at x.
  engine::Gui::Box({x - 0.5f * size.x * offsetX, y + offsetY, size.x, size.y}, text, style);
}

void CarCustomizationGamePlay::Describe(engine::Fields<CarCustomizationGamePlay>& f) {
  f.Field("guiSkin", &CarCustomizationGamePlay::guiSkin)
      .Field("text", &CarCustomizationGamePlay::text)
      .Field("color", &CarCustomizationGamePlay::color)
      .Field("offsetX", &CarCustomizationGamePlay::offsetX)
      .Field("offsetY", &CarCustomizationGamePlay::offsetY)
      .Field("boxW", &CarCustomizationGamePlay::boxW)
      .Field("boxH", &CarCustomizationGamePlay::boxH)
      .Field("messagePermanent", &CarCustomizationGamePlay::messagePermanent)
      .Field("messageDuration", &CarCustomizationGamePlay::messageDuration_)
      .Field("boxPosition", &CarCustomizationGamePlay::boxPosition);
}

}  // namespace game
