/*
 * Keeps the garage's amount of money in step with the profile. The start loads and shows it;
 * adding and removing both change the field and then pass through UpdateProfileMoney, which stores
 * it and redraws the label only while the garage scene is active.
 */
#include "game/garage/MoneySystemGarage.h"

#include <algorithm>
#include <limits>

#include "engine/core/SceneManager.h"
#include "engine/ui/Text.h"
#include "game/garage/UIController.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/SceneNames.h"

namespace game {

namespace {
// Money is a 32-bit amount; sums that would leave that range stop at its ends rather than wrap.
int32_t Saturate(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
}  // namespace

void MoneySystemGarage::Describe(engine::Fields<MoneySystemGarage>& f) {
  f.Field("uc", &MoneySystemGarage::uc)
      .Field("money", &MoneySystemGarage::money)
      .Operation("ShowGarageCurrentSum", &MoneySystemGarage::ShowGarageCurrentSum)
      .Operation("AddMoney", &MoneySystemGarage::AddMoney)
      .Operation("UpdateProfileMoney", &MoneySystemGarage::UpdateProfileMoney);
}

void MoneySystemGarage::OnStart() {
  money = ProfileStore::ReadInt("money");
  ShowGarageCurrentSum();
}

void MoneySystemGarage::ShowGarageCurrentSum() {
  if (auto* label = GetComponent<engine::Text>()) label->text = std::to_string(money);
}

void MoneySystemGarage::AddMoney(int32_t sum) {
  // Widened to 64 bits before the addition, so the sum cannot overflow before it is clamped.
  money = Saturate(int64_t(money) + sum);
  UpdateProfileMoney();
}

bool MoneySystemGarage::RemoveMoney(int32_t sum) {
  // Read again so that the decision rests on the stored amount, not on an older field.
  money = ProfileStore::ReadInt("money");
  const int64_t left = int64_t(money) - sum;
  if (left < 0) {
    // With 100 held and a sum of 250, left is -150 and the notice is given 150.
    if (uc) uc->ShowNoMoneyFor(-left);
    return false;
  }
  money = Saturate(left);
  UpdateProfileMoney();
  return true;
}

void MoneySystemGarage::UpdateProfileMoney() {
  ProfileStore::WriteInt("money", money);
  if (engine::SceneManager::activeName() == scenes::kGarage) ShowGarageCurrentSum();
}

}  // namespace game
