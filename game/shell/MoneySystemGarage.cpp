/*
 * Keeps a copy of the wallet's balance in money and prints it on the text label beside it. Adding
 * and spending go straight to Wallet; the copy and the label catch up through the change
 * subscription made in OnStart.
 */
#include "game/shell/MoneySystemGarage.h"

#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Text.h"
#include "game/shell/SceneNames.h"
#include "game/shell/Wallet.h"

namespace game {

void MoneySystemGarage::Describe(engine::Fields<MoneySystemGarage>& f) {
  f.Field("uc", &MoneySystemGarage::uc)
      .Field("money", &MoneySystemGarage::money)
      .Operation("ShowGarageCurrentSum", &MoneySystemGarage::ShowGarageCurrentSum)
      .Operation("AddMoney", &MoneySystemGarage::AddMoney)
      .Operation("UpdateProfileMoney", &MoneySystemGarage::UpdateProfileMoney);
}

void MoneySystemGarage::OnStart() {
  money = Wallet::Balance();
  ShowGarageCurrentSum();
  // Whoever pays (a shop, a bonus, the city), the label follows while the garage shows it.
  Wallet::changed().Subscribe(*this, [this](int32_t balance) {
    // The copy is refreshed in every scene, the label only in the garage.
    money = balance;
    if (engine::SceneManager::activeName() == scenes::kGarage) ShowGarageCurrentSum();
  });
}

void MoneySystemGarage::ShowGarageCurrentSum() {
  if (auto* label = GetComponent<engine::Text>()) label->text = std::to_string(money);
}

void MoneySystemGarage::AddMoney(int32_t sum) { Wallet::Add(sum); }

bool MoneySystemGarage::RemoveMoney(int32_t sum) {
  if (Wallet::Spend(sum)) return true;
  // Read again so that the shortfall is exact: a price of 5000 against 3200 reports 1800.
  money = Wallet::Balance();
  if (auto* notice = uc ? uc->GetComponent<NoMoneyNotice>() : nullptr) notice->ShowNoMoneyFor(int64_t(sum) - money);
  return false;
}

// Writes the field itself to the wallet, so a value set from a scene file or script replaces the
// stored balance.
void MoneySystemGarage::UpdateProfileMoney() { Wallet::Set(money); }

}  // namespace game
