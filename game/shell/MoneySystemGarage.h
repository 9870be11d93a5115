#pragma once
// The wallet's money label, as the garage shows it, and its operations for scene files and
// scripts. It pays through the shell's Wallet like everything else and follows every change.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace game {

class MoneySystemGarage : public engine::Component {
 public:
  engine::Ref<engine::Object> uc;  // the object whose NoMoneyNotice shows a refused purchase
  int32_t money = 0;               // the balance as last shown

  void OnStart() override;
  void ShowGarageCurrentSum();
  void AddMoney(int32_t sum);
  // Takes sum when the profile holds at least that much; otherwise toggles the
  // not-enough-money notice and changes nothing.
  bool RemoveMoney(int32_t sum);
  void UpdateProfileMoney();

  static void Describe(engine::Fields<MoneySystemGarage>& f);
};

}  // namespace game
