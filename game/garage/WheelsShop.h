#pragma once
// The wheels shop: WheelsGarageController fits wheel models on a car, WheelsPreview builds the
// rims panel's list with its action button, WheelPreviewID marks a list entry. Ownership of a
// set is global (every set costs the same); the fitted set is remembered per car.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Resources.h"

namespace game {

class WheelsGarageController : public engine::Component {
 public:
  static constexpr int32_t kWheelPrice = 5000;

  engine::Ref<engine::Object> garage_controller;
  engine::Ref<engine::Object> current_wheel_FL, current_wheel_FR, current_wheel_RL, current_wheel_RR;
  engine::Ref<engine::Object> FL, FR, RL, RR;
  std::vector<engine::TemplateRef> wheels;
  int32_t current_car_id = 0;
  int32_t current_wheels_id = 0;
  float m_WheelSize = 1;
  engine::Vec3 wheel_sizes{1, 1, 1};

  void OnStart() override;
  // Fits set id (a set beyond the catalogue fits set 0).
  void ChangeWheels(int32_t id);
  bool BuyWheel();
  void SetWheel();
  int32_t GetCurrentWheelsId() const { return current_wheels_id; }
  int32_t GetCarId() const { return current_car_id; }

  static void Describe(engine::Fields<WheelsGarageController>& f);
};

class WheelPreviewID : public engine::Component {
 public:
  int32_t wheel_id = 0;
  void SetWheelID(int32_t id) { wheel_id = id; }
  int32_t GetWheelID() const { return wheel_id; }

  static void Describe(engine::Fields<WheelPreviewID>& f);
};

class WheelsPreview : public engine::Component {
 public:
  static constexpr float kFirstPoint = -280;
  static constexpr int kSlideStep = 5;
  static inline const engine::Color kInstalledButton{1, 0.66666f, 0.66666f, 1};
  static inline const engine::Color kBuyButton{0, 1, 0.38039216f, 1};

  engine::Ref<engine::Object> wheels_button;
  float offset = 105;
  float start_point = kFirstPoint;
  int32_t start_index = 0;
  int32_t end_index = 26;
  int32_t wheels_per_set = 26;
  int32_t number_of_wheels_sets = 26;
  int32_t selected_but_not_mounted = -1;
  int32_t current_action = 2;  // 0 buy, 1 install, 2 nothing
  std::vector<engine::Ref<engine::Object>> wheels_sets;

  void OnStart() override;
  void OnEnable() override;
  void LoadWheelsPreview(int32_t start_index, int32_t end_index);
  void SelectWheel();
  void BuyWheel();
  void SlideLeft();
  void SlideRight();
  void SetButtonInfo(engine::Color color, const std::string& text);
  void OnBecameVisible() override {}

  static void Describe(engine::Fields<WheelsPreview>& f);

 private:
  bool ButtonRunsBuyWheel() const;
  int buyListener_ = 0;
};

}  // namespace game
