#pragma once
// The player's car in the city: the spawner on "DriveCanvas Online" that creates it from the
// template "NetVehicles/" + its name when the room manager calls Spawn, and the components on
// the car that dress it from the profile: wheels and tuning stages (WheelMapController), paint
// (CarCustomizationMap), and a small text box on the screen (CarCustomizationGamePlay).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Resources.h"
#include "engine/render/Material.h"
#include "engine/ui/Gui.h"
#include "platform/traffic/TrafficSystem.h"

namespace platform {
class VehicleController;
}

namespace game {

// The garage's tuning stages of car `carId` from the profile, added to a car's own figures;
// each acceleration stage adds `torquePerAccelerationStage` (the city's and the network's
// dressers add different amounts).
void AddStageBonuses(platform::VehicleController& c, int carId, float torquePerAccelerationStage);

class SpawnSinglePlayer : public engine::Component {
 public:
  // The car template names in car-id order (the garage's catalogue order); the template of car
  // i is "NetVehicles/" + selectableVehicles[i].
  std::vector<std::string> selectableVehicles;
  int32_t selectedBehaviorIndex = 0;
  int32_t selectedCarIndex = 0;
  std::vector<engine::Ref<engine::Object>> spawnPoints;
  std::vector<engine::Ref<engine::Object>> tutorialSpawnPoints;
  engine::Ref<engine::Object> tutorialRoute;  // switched on when a player starts on the tutorial point
  engine::Ref<platform::TrafficSystem> trafficComponent;
  engine::Ref<engine::Object> testDrivePanel;
  engine::Ref<engine::Object> spawnedCar;
  bool tutorial_ended = false;
  float blockedRadius = 4;  // metres: a spawn point with another car this close is passed over

  static constexpr const char* kTemplateFolder = "NetVehicles/";

  void OnStart() override;
  void Spawn();
  void SelectBehavior(int32_t index) { selectedBehaviorIndex = index; }
  void InitBehavior();
  void RestartScene();
  void load_scene(const std::string& sceneName);
  void AttacheCarToTrafficSystem();

  // The spawn point index Spawn used last (after passing over blocked ones); -1 before.
  int lastSpawnIndex() const { return lastSpawnIndex_; }
  static void Describe(engine::Fields<SpawnSinglePlayer>& f);

 private:
  bool Blocked(const engine::Vec3& at) const;
  int lastSpawnIndex_ = -1;
};

class WheelMapController : public engine::Component {
 public:
  float m_WheelSize = 1;
  engine::Ref<engine::Object> FL, FR, RL, RR;
  engine::Ref<engine::Object> current_wheel_FL, current_wheel_FR, current_wheel_RL, current_wheel_RR;
  engine::Vec3 wheel_sizes{1, 1, 1};
  std::vector<engine::TemplateRef> wheels;
  int32_t current_wheels_id = 0;
  int32_t current_car_id = 0;

  void OnStart() override;
  void ChangeWheels(int32_t id);
  static void Describe(engine::Fields<WheelMapController>& f);
};

class CarCustomizationMap : public engine::Component {
 public:
  std::shared_ptr<engine::Material> m_MyCarMaterial;
  int32_t car_id = 0;
  engine::Color car_color{1, 1, 1, 1};
  engine::Ref<engine::Object> color_tag_game_object;
  std::vector<std::shared_ptr<engine::Material>> current_materials;
  std::shared_ptr<engine::Material> current_material;
  std::vector<engine::Ref<engine::Object>> color_materials;

  void OnStart() override;
  engine::Object* FindObjectwithTag(const std::string& _tag);
  void GetChildObject(engine::Object& parent, const std::string& _tag);
  static void Describe(engine::Fields<CarCustomizationMap>& f);
};

class CarCustomizationGamePlay : public engine::Component {
 public:
  std::shared_ptr<engine::GuiSkin> guiSkin;
  std::string text = "Player Name";
  engine::Color color = engine::Color::White();
  float offsetX = 0;
  float offsetY = 0.5f;
  float boxW = 150;
  float boxH = 20;
  bool messagePermanent = true;
  engine::Vec2 boxPosition{0, 0};

  float messageDuration() const { return messageDuration_; }
  void SetMessageDuration(float s) { messageDuration_ = s; }

  void OnStart() override;
  void OnGui() override;
  static void Describe(engine::Fields<CarCustomizationGamePlay>& f);

 private:
  float messageDuration_ = 0;
};

}  // namespace game
