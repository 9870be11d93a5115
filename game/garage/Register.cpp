/*
 * Enters the garage's component types in the engine's registry under text names, then lets the web
 * platform and the garage content add theirs.
 */
#include "game/garage/Register.h"

#include "engine/core/Reflect.h"
#include "game/garage/BannerWhileShown.h"
#include "game/garage/CameraRotate.h"
#include "game/garage/DailyReward.h"
#include "game/garage/GarageController.h"
#include "game/garage/HideAfterSeconds.h"
#include "game/garage/MoneySystemGarage.h"
#include "game/garage/Paint.h"
#include "game/garage/UIController.h"
#include "game/garage/WheelsShop.h"
#include "game/garage/content/GarageContent.h"
#include "platform/web/WebServices.h"

namespace game {
void RegisterGarage() {
  using engine::RegisterComponent;
  // Each text repeats its class name exactly, and each type is entered once.
  RegisterComponent<CarPriceAndStats>("CarPriceAndStats");
  RegisterComponent<Leaderboard>("Leaderboard");
  RegisterComponent<GarageController>("GarageController");
  RegisterComponent<MoneySystemGarage>("MoneySystemGarage");
  RegisterComponent<UIController>("UIController");
  RegisterComponent<SteeringSelection>("SteeringSelection");
  RegisterComponent<CameraRotate>("CameraRotate");
  RegisterComponent<GarageCameraPoses>("GarageCameraPoses");
  // SendColor in the paint code asks the registry for a component that carries no type info of its
  // own; without an entry, such a component would be passed over and keep its colour.
  RegisterComponent<ObjectColor>("ObjectColor");
  RegisterComponent<CarCustomization>("CarCustomization");
  RegisterComponent<ColorPicker>("ColorPicker");
  RegisterComponent<WheelsGarageController>("WheelsGarageController");
  RegisterComponent<WheelPreviewID>("WheelPreviewID");
  RegisterComponent<WheelsPreview>("WheelsPreview");
  RegisterComponent<DailyRewardOrvo>("DailyRewardOrvo");
  RegisterComponent<DailyRewardsOrvoUI>("DailyRewardsOrvoUI");
  RegisterComponent<HideAfterSeconds>("HideAfterSeconds");
  RegisterComponent<BannerWhileShown>("BannerWhileShown");
  // By this point the garage's own component types are all entered.
  platform::RegisterWebComponents();
  content::RegisterGarageContent();
}
}  // namespace game
