/*
 * Runs the garage screen on top of the profile, which holds the chosen car, ownership, tuning
 * stages and game mode. OnStart prepares the profile, loads the templates and shows a car through
 * SetCar, which browsing and resetting use as well; it replaces the shown instance, stores the id
 * and switches between the buy panel and the owned car's view. BuyCar and UpgradeStages take the
 * money through MoneySystemGarage first and write the profile only if that succeeds. The tuning
 * methods work on current_car_id at the moment of the call, through one table of categories. The
 * review prompt runs beside all this as a sequence.
 */
#include "game/garage/GarageController.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/garage/MoneySystemGarage.h"
#include "game/garage/UIController.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/SceneChange.h"
#include "game/shell/SceneNames.h"
#include "game/shell/ShellHooks.h"
#include "platform/web/WebServices.h"

namespace game {

using engine::Ref;

namespace {

// The five tuning categories in display order, with their button type text and profile key.
struct Category {
  // Matched against the argument of UpgradeStages, passed to StageGain and appended to the name of
  // the row's button, so these must agree on the spelling.
  const char* type;
  // Completed with the car id: acc on car 2 is stored under acceleration_stage_car_2.
  const char* prefix;
  // These are pointers to members, so one loop can reach the widgets of each category through
  // this->*.
  Ref<engine::Text> GarageController::*stage;
  Ref<engine::Slider> GarageController::*slider;
  Ref<engine::Text> GarageController::*price;
  Ref<engine::Object> GarageController::*icon;
};
constexpr Category kCategories[] = {
    {"speed", "speed_stage_car_", &GarageController::stageSpeed, &GarageController::maxSpeedFilter,
     &GarageController::priceSpeed, &GarageController::speedIcon},
    {"acc", "acceleration_stage_car_", &GarageController::stageAcc, &GarageController::accFilter,
     &GarageController::priceAcc, &GarageController::accIcon},
    {"handling", "handling_stage_car_", &GarageController::stageHandling, &GarageController::handilingFilter,
     &GarageController::priceHandling, &GarageController::handlingIcon},
    {"braking", "braking_stage_car_", &GarageController::stageBraking, &GarageController::brakingFilter,
     &GarageController::priceBraking, &GarageController::brakingIcon},
    {"nitro", "nitro_stage_car_", &GarageController::stageNitro, &GarageController::nitroFilter,
     &GarageController::priceNitro, &GarageController::nitroIcon},
};

void SetActive(const Ref<engine::Object>& o, bool on) {
  if (o) o->SetActive(on);
}
void SetText(const Ref<engine::Text>& t, const std::string& s) {
  if (t) t->text = s;
}

// The upgrade button's look: green while the wallet holds the price, grey otherwise (a press
// still asks the wallet, which then says what is missing).
const engine::Color kAffordable{0.184f, 0.706f, 0.341f, 1}, kUnaffordable{0.36f, 0.39f, 0.45f, 1};

// A stored stage, kept to 0..3 so that a damaged value can neither price a stage below zero
// nor go past the top one.
int ReadStage(const std::string& key) {
  return std::clamp(ProfileStore::ReadInt(key), 0, GarageController::kMaxStage);
}

}  // namespace

// ---- CarPriceAndStats, Leaderboard -----------------------------------------------------------

void CarPriceAndStats::Describe(engine::Fields<CarPriceAndStats>& f) {
  f.Field("top_speed", &CarPriceAndStats::top_speed)
      .Field("whp", &CarPriceAndStats::whp)
      .Field("price", &CarPriceAndStats::price);
}

// Takes the id and does nothing with it, as does PostScore; both are still registered as
// operations below.
void Leaderboard::ShowLeaderboard(std::string) {}
void Leaderboard::PostScore(std::string) {}
void Leaderboard::Describe(engine::Fields<Leaderboard>& f) {
  f.Field("time", &Leaderboard::time)
      .Operation("ShowLeaderboard", &Leaderboard::ShowLeaderboard)
      .Operation("PostScore", &Leaderboard::PostScore);
}

// ---- GarageController ------------------------------------------------------------------------

void GarageController::Describe(engine::Fields<GarageController>& f) {
  using G = GarageController;
  f.Field("m_CarsCollectionHolder", &G::m_CarsCollectionHolder)
      .Field("cars", &G::cars)
      .Field("wheels", &G::wheels)
      .Field("current_car", &G::current_car)
      .Field("current_car_id", &G::current_car_id)
      .Field("buy_panel", &G::buy_panel)
      .Field("car_price", &G::car_price)
      .Field("car_max_speed", &G::car_max_speed)
      .Field("car_whp", &G::car_whp)
      .Field("moneySystem", &G::moneySystem)
      .Field("ui", &G::ui)
      .Field("fakeLoadScreen", &G::fakeLoadScreen)
      .Field("nativeAd", &G::nativeAd)
      .Field("mainButtons", &G::mainButtons)
      .Field("garageButtons", &G::garageButtons)
      .Field("tuningButtons", &G::tuningButtons);
  f.Field("stageSpeed", &G::stageSpeed)
      .Field("stageAcc", &G::stageAcc)
      .Field("stageHandling", &G::stageHandling)
      .Field("stageBraking", &G::stageBraking)
      .Field("stageNitro", &G::stageNitro)
      .Field("maxSpeedFilter", &G::maxSpeedFilter)
      .Field("accFilter", &G::accFilter)
      .Field("handilingFilter", &G::handilingFilter)
      .Field("brakingFilter", &G::brakingFilter)
      .Field("nitroFilter", &G::nitroFilter)
      .Field("priceSpeed", &G::priceSpeed)
      .Field("priceAcc", &G::priceAcc)
      .Field("priceHandling", &G::priceHandling)
      .Field("priceBraking", &G::priceBraking)
      .Field("priceNitro", &G::priceNitro)
      .Field("speedIcon", &G::speedIcon)
      .Field("accIcon", &G::accIcon)
      .Field("handlingIcon", &G::handlingIcon)
      .Field("brakingIcon", &G::brakingIcon)
      .Field("nitroIcon", &G::nitroIcon)
      .Field("scene_name", &G::scene_name)
      .Field("_reviewManager", &G::_reviewManager)
      .Field("_playReviewInfo", &G::_playReviewInfo)
      .Field("car_info", &G::car_info)
      .Field("car_name", &G::car_name)
      .Field("car_figures", &G::car_figures);
  f.Operation("NextCar", &G::NextCar)
      .Operation("PreviousCar", &G::PreviousCar)
      .Operation("ResetSelectedCar", &G::ResetSelectedCar)
      .Operation("BuyCar", &G::BuyCar)
      .Operation("SetGameMode", &G::SetGameMode)
      .Operation("load_scene", &G::load_scene)
      .Operation("LoadVideoForMap", &G::LoadVideoForMap)
      .Operation("ShowGarageSpecialAd", &G::ShowGarageSpecialAd)
      .Operation("SetStagesInfo", &G::SetStagesInfo)
      .Operation("UpgradeStages", &G::UpgradeStages)
      .Operation("SetTuningStagies", &G::SetTuningStagies);
}

void GarageController::OnStart() {
  engine::Application::SetTargetFrameRate(60);
  // Has to precede CarInit, which reads the selected car and ownership from the profile that this
  // fills on a first start.
  FirstTimeInit();
  // Only starts the sequence; its waits are spread over later frames and do not hold up the steps
  // below.
  StartSequence(RequestReviews());
  LoadWheels();
  CarInit();
  ProfileStore::WriteInt("noBanner", 1);
  if (!ProfileStore::Contains("PlayerName") && ui) ui->ShowTos();
  SpecialUpdate0();
}

void GarageController::FirstTimeInit() { ProfileStore::InitialiseIfFresh(); }
void GarageController::SpecialUpdate0() { ProfileStore::MigrateIfNeeded(); }

void GarageController::LoadWheels() { wheels = engine::Resources::LoadAllTemplates("wheels"); }

// The stored flag runs against its name: nonzero under bought_car_ means locked, and 0 means
// owned.
bool GarageController::IsLocked(int32_t car_id) {
  return ProfileStore::ReadInt("bought_car_" + std::to_string(car_id)) != 0;
}

void GarageController::CarInit() {
  int32_t s = ProfileStore::ReadInt("selected_car_id");
  // Browsing stores locked cars as selected too, through SetCar, so a locked choice is replaced by
  // car 0 here.
  current_car_id = IsLocked(s) ? 0 : s;
  cars = engine::Resources::LoadAllTemplates("Cars");
  // A profile can name a car that this catalogue does not hold (it knew a larger one).
  if (current_car_id < 0 || size_t(current_car_id) >= cars.size()) {
    // If even car 0 is out of range the catalogue is empty, which SetCar reports.
    if (current_car_id != 0)
      engine::Log::Info("Selected car " + std::to_string(current_car_id) + " is not in the catalogue of " +
                        std::to_string(cars.size()) + "; showing car 0");
    current_car_id = 0;
  }
  SetCar(current_car_id);
}

// Replaces the shown car and brings the panels in line with its ownership. An id outside the
// catalogue falls back to 0; with an empty catalogue nothing changes and an error is logged.
void GarageController::SetCar(int32_t car_id) {
  if (cars.empty()) {
    engine::Log::Error("There are no car templates under Cars");
    return;
  }
  if (car_id < 0 || size_t(car_id) >= cars.size()) car_id = 0;
  const bool locked = IsLocked(car_id);
  if (current_car) engine::Destroy(current_car.Get());
  current_car_id = car_id;  // the new instance's components read it when they start
  current_car = engine::Instantiate(cars[size_t(car_id)], m_CarsCollectionHolder.Get());
  SetCurrentCarId(car_id);
  if (locked) {
    SetActive(buy_panel, true);
    SetActive(tuningButtons, false);
    // Reads the figures from current_car, so the new instance has to be in place by now.
    SetStatsAndPrice();
  } else {
    SetActive(buy_panel, false);
    SetActive(tuningButtons, true);
  }
  SetDriveAllowed(!locked);
  ShowOwnedCarInfo(!locked);
}

void GarageController::SetDriveAllowed(bool allowed) {
  // A locked car cannot be driven off; its way out is the buy panel (or the test drive).
  if (!mainButtons) return;
  for (engine::Button* b : mainButtons->GetComponentsInChildren<engine::Button>(true)) b->interactable = allowed;
}

void GarageController::ShowOwnedCarInfo(bool owned) {
  SetActive(car_info, owned);
  auto* stats = current_car ? current_car->GetComponent<CarPriceAndStats>() : nullptr;
  if (!owned || !stats) return;
  SetText(car_name, size_t(current_car_id) < cars.size() && cars[size_t(current_car_id)] ? CarDisplayName(cars[size_t(current_car_id)]->name()) : "");
  SetText(car_figures, std::to_string(stats->GetSpeed()) + " km/h   " + std::to_string(stats->GetWhp()) + " HP");
}

std::string GarageController::CarDisplayName(const std::string& templateName) {
  // "Car01_Pico" shows as "PICO": the part after the catalogue number.
  const size_t cut = templateName.rfind('_');
  // A name with no underscore, or with nothing after the last one, is kept whole: "Car01_" gives
  // "CAR01_" and not an empty text.
  std::string shown = cut == std::string::npos || cut + 1 == templateName.size() ? templateName : templateName.substr(cut + 1);
  // toupper is undefined for negative values other than EOF, hence the cast for platforms where
  // char is signed.
  for (char& c : shown) c = char(std::toupper(static_cast<unsigned char>(c)));
  return shown;
}

void GarageController::SetCurrentCarId(int32_t car_id) {
  current_car_id = car_id;
  ProfileStore::WriteInt("selected_car_id", car_id);
}

void GarageController::NextCar() {
  if (cars.empty()) return;
  // Wraps at the end: with 10 cars, 9 goes to 0. Locked cars are not skipped, which is how their
  // buy panel is reached.
  current_car_id = size_t(current_car_id) + 1 < cars.size() ? current_car_id + 1 : 0;
  SetCar(current_car_id);
}

void GarageController::PreviousCar() {
  if (cars.empty()) return;
  // Wraps the other way: with 10 cars, 0 goes to 9.
  current_car_id = current_car_id - 1 < 0 ? int32_t(cars.size()) - 1 : current_car_id - 1;
  SetCar(current_car_id);
}

void GarageController::SetStatsAndPrice() {
  auto* stats = current_car ? current_car->GetComponent<CarPriceAndStats>() : nullptr;
  if (!stats) return;
  SetText(car_price, std::to_string(stats->GetPrice()));
  SetText(car_max_speed, std::to_string(stats->GetSpeed()) + " km/h");
  SetText(car_whp, std::to_string(stats->GetWhp()) + " HP");
}

// Leaves a locked car for car 0 and keeps an owned one. SetCar also stores the new choice, so the
// locked id does not stay in the profile.
void GarageController::ResetSelectedCar() {
  if (!IsLocked(current_car_id)) return;
  current_car_id = 0;
  SetCar(0);
}

void GarageController::BuyCar() {
  auto* stats = current_car ? current_car->GetComponent<CarPriceAndStats>() : nullptr;
  if (!stats || !moneySystem) return;
  // A refused payment ends here, before ownership is written.
  if (!moneySystem->RemoveMoney(stats->GetPrice())) return;
  // 0 is the owned mark that IsLocked tests for.
  ProfileStore::WriteInt("bought_car_" + std::to_string(current_car_id), 0);
  SetActive(buy_panel, false);
  SetActive(garageButtons, true);
  SetActive(mainButtons, true);
  SetDriveAllowed(true);
  ShowOwnedCarInfo(true);
  UnlockAchievement("first_car");
}

void GarageController::UnlockAchievement(const std::string& id) { platform::Achievements::Unlock(id); }

// False without a wallet as well as for a refused payment; recording the wheels is left to the
// caller.
bool GarageController::TryBuyWheels(int32_t sum) { return moneySystem && moneySystem->RemoveMoney(sum); }

void GarageController::SetGameMode(std::string mode) { ProfileStore::WriteText("game_mode", mode); }

void GarageController::load_scene(std::string sceneName) {
  if (sceneName == scenes::kDriveCity) UnlockAchievement("city");
  LaunchScene(sceneName);
}

void GarageController::LoadVideoForMap(std::string name) {
  // While the desert map is locked the call has no effect.
  if (!IsDesertLocked()) load_scene(name);
}

// The opposite sense to bought_car_: here 0 means locked and other values mean open.
bool GarageController::IsDesertLocked() const { return ProfileStore::ReadInt("desert_map_locked") == 0; }

void GarageController::ShowGarageSpecialAd() {  // the "OFFERS" button
  if (AdHooks::InstanceExists()) AdHooks::ShowSpecialInterstitial();
}

// ---- tuning ----------------------------------------------------------------------------------

void GarageController::SetStagesInfo() {
  // The stored number counts the stages already bought, and the row advertises the next one: 1
  // shows STAGE 2 for 10000 and puts the slider at 30, while 3 shows MAX, no price and the slider
  // at 90.
  const std::string id = std::to_string(current_car_id);
  for (const Category& c : kCategories) {
    int s = ReadStage(c.prefix + id);
    if (s >= kMaxStage) {
      SetText(this->*c.stage, "MAX");
      SetText(this->*c.price, "");
      SetActive(this->*c.icon, false);
    } else {
      SetText(this->*c.stage, "STAGE " + std::to_string(s + 1));
      SetText(this->*c.price, std::to_string((s + 1) * kStagePrice));
      SetActive(this->*c.icon, true);
    }
    // The row is found through the icon's parent, so this works after the icon has been switched
    // off too.
    ShowUpgradeLook(c.type, this->*c.icon, s);
  }
  for (const Category& c : kCategories)
    if (const auto& slider = this->*c.slider)
      slider->SetValue(float(ReadStage(c.prefix + id) * kSliderPerStage));
}

// Buys the next stage of one category for the shown car. With acc stored at 2 it asks for 15000,
// writes 3 and unlocks both achievements. After an unknown type, a refused payment or with no
// wallet, no stage is written and the rows are just redrawn.
void GarageController::UpgradeStages(std::string type) {
  const Category* category = nullptr;
  for (const Category& c : kCategories)
    if (type == c.type) category = &c;
  if (!category) {
    SetStagesInfo();
    return;
  }
  const std::string key = category->prefix + std::to_string(current_car_id);
  int s = ReadStage(key);
  // Stops before the wallet call, so the top stage cannot be charged for again.
  if (s >= kMaxStage) return;
  if (moneySystem && moneySystem->RemoveMoney((s + 1) * kStagePrice)) {
    ProfileStore::WriteInt(key, s + 1);
    UnlockAchievement("tuned");
    if (s + 1 == kMaxStage) UnlockAchievement("full_stage");
  }
  SetStagesInfo();
}

void GarageController::ShowUpgradeLook(const std::string& type, const Ref<engine::Object>& icon, int stage) {
  // The row's own parts, by the names its template gives them: the upgrade button beside the
  // price icon, and the gain line.
  engine::Object* row = icon ? icon->parent() : nullptr;
  // The icon is the way to the row, so a category with no icon assigned gets neither colour nor
  // gain line.
  if (!row) return;
  if (engine::Object* button = row->FindChild("UpgradeStages " + type)) {
    // At the top stage the button is grey whatever the balance. The balance is read straight from
    // the profile, since RemoveMoney would charge instead of just comparing.
    const bool affordable = stage < kMaxStage && ProfileStore::ReadInt("money") >= (stage + 1) * kStagePrice;
    if (auto* image = button->GetComponent<engine::Image>()) image->color = affordable ? kAffordable : kUnaffordable;
  }
  if (engine::Object* gain = row->FindChild("Gain"))
    if (auto* text = gain->GetComponent<engine::Text>()) text->text = stage >= kMaxStage ? "fully tuned" : StageGain(type);
}

// The texts are fixed, whatever the car or stage, and an unknown type gives an empty string.
// Change them together with the steps applied on the road.
std::string GarageController::StageGain(const std::string& type) {
  // What one stage adds on the road (the city's car applies the same steps).
  if (type == "speed") return "+8 km/h top speed";
  if (type == "acc") return "+50 Nm engine torque";
  if (type == "handling") return "+0.2 steering assist";
  if (type == "braking") return "+50 Nm brake torque";
  if (type == "nitro") return "+50 nitro";
  return "";
}

// ---- review ----------------------------------------------------------------------------------

engine::Sequence GarageController::RequestReviews() {
  // Two asynchronous steps in turn: the request yields the info that the launch needs. Each wait
  // gives the frame back, so the garage keeps running meanwhile.
  _reviewManager = std::make_shared<platform::ReviewManager>();
  auto request = _reviewManager->RequestReviewFlow();
  // Polled a frame at a time: g++ 12 destroys a lambda built inside a co_await twice.
  while (!request->isDone()) co_await engine::NextFrame();
  // A failed request ends the sequence without launching a prompt or logging.
  if (request->error() != platform::ReviewErrorCode::NoError) co_return;
  _playReviewInfo = request->result();
  auto launch = _reviewManager->LaunchReviewFlow(_playReviewInfo);
  while (!launch->isDone()) co_await engine::NextFrame();
  // Drops this reference to the info once the launch is over; the manager itself is kept.
  _playReviewInfo.reset();
}

}  // namespace game
