#pragma once
// The garage's wallet: the money label, and the only way garage code spends or adds money.
// Every change is written to the profile at once.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace game {

class UIController;

class MoneySystemGarage : public engine::Component {
 public:
  engine::Ref<UIController> uc;
  int32_t money = 0;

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
