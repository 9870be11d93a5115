#pragma once
// The garage: shows one car of the catalogue at a time on its holder, buys cars through the
// wallet, keeps the tuning display, stores the chosen car and game mode, and leaves for the
// chosen scene. It seeds the profile on the first start and asks the store's review prompt once
// a visit.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/Resources.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/ads/TestDriveGarage.h"

namespace platform {
class ReviewManager;
struct ReviewInfo;
}  // namespace platform

namespace game {

class MoneySystemGarage;
class UIController;

// Price and the two figures of the buy panel, on every car template.
class CarPriceAndStats : public engine::Component {
 public:
  int32_t top_speed = 0;  // km/h
  int32_t whp = 0;        // horsepower
  int32_t price = 0;

  int32_t GetPrice() const { return price; }
  int32_t GetSpeed() const { return top_speed; }
  int32_t GetWhp() const { return whp; }

  static void Describe(engine::Fields<CarPriceAndStats>& f);
};

// Online leaderboards are not part of this game; the lap race keeps its time here.
class Leaderboard : public engine::Component {
 public:
  int64_t time = 0;
  void ShowLeaderboard(std::string id);
  void PostScore(std::string id);

  static void Describe(engine::Fields<Leaderboard>& f);
};

// The rewarded test drive drives the shown car through TestDriveGarage.
class GarageController : public engine::Component, public TestDriveGarage {
 public:
  // Tuning: the highest stage, the price step and the slider step.
  static constexpr int kMaxStage = 3;
  static constexpr int kStagePrice = 5000;
  static constexpr int kSliderPerStage = 30;

  engine::Ref<engine::Object> m_CarsCollectionHolder;
  std::vector<engine::TemplateRef> cars;
  std::vector<engine::TemplateRef> wheels;
  engine::Ref<engine::Object> current_car;
  int32_t current_car_id = 0;
  engine::Ref<engine::Object> buy_panel;
  engine::Ref<engine::Text> car_price, car_max_speed, car_whp;
  engine::Ref<MoneySystemGarage> moneySystem;
  engine::Ref<UIController> ui;
  engine::Ref<engine::Object> fakeLoadScreen;
  engine::Ref<engine::Component> nativeAd;  // the native ad panel; not used here
  engine::Ref<engine::Object> mainButtons, garageButtons;
  engine::Ref<engine::Object> tuningButtons;
  engine::Ref<engine::Text> stageSpeed, stageAcc, stageHandling, stageBraking, stageNitro;
  engine::Ref<engine::Slider> maxSpeedFilter, accFilter, handilingFilter, brakingFilter, nitroFilter;
  engine::Ref<engine::Text> priceSpeed, priceAcc, priceHandling, priceBraking, priceNitro;
  engine::Ref<engine::Object> speedIcon, accIcon, handlingIcon, brakingIcon, nitroIcon;
  std::string scene_name;
  std::shared_ptr<platform::ReviewManager> _reviewManager;
  std::shared_ptr<platform::ReviewInfo> _playReviewInfo;
  // The owned car's card: its name and figures (a locked car's are on the buy panel).
  engine::Ref<engine::Object> car_info;
  engine::Ref<engine::Text> car_name, car_figures;

  void OnStart() override;

  void NextCar();
  void PreviousCar();
  void ResetSelectedCar();
  void BuyCar();
  bool TryBuyWheels(int32_t sum);
  void SetGameMode(std::string mode) override;
  void load_scene(std::string sceneName) override;
  int CurrentCarId() const override { return current_car_id; }
  void LoadVideoForMap(std::string name);
  bool IsDesertLocked() const;
  void ShowGarageSpecialAd();

  // Tuning stages.
  void SetStagesInfo();
  void UpgradeStages(std::string type);
  void SetTuningStagies() {}

  // Garage start steps.
  void FirstTimeInit();
  void SpecialUpdate0();
  void LoadWheels();
  void CarInit();
  void SetCar(int32_t car_id);
  void SetCurrentCarId(int32_t car_id);
  void SetStatsAndPrice();
  engine::Sequence RequestReviews();

  static void Describe(engine::Fields<GarageController>& f);
  // "Car03_Avenue" -> "AVENUE": the catalogue name as the garage shows it.
  static std::string CarDisplayName(const std::string& templateName);
  // What one stage of a tuning category ("speed", "acc"...) adds, as the row says it.
  static std::string StageGain(const std::string& type);

 private:
  static bool IsLocked(int32_t car_id);
  void SetDriveAllowed(bool allowed);
  void ShowOwnedCarInfo(bool owned);
  void ShowUpgradeLook(const std::string& type, const engine::Ref<engine::Object>& icon, int stage);
  static void UnlockAchievement(const std::string& id);
};

}  // namespace game
