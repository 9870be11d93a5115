#pragma once
// The player's money, the one place every part of the game pays through: the garage's shop and
// tuning, the daily bonus, the city's coins and events. The balance lives in the profile
// ("money"); sums that would leave the 32-bit range stop at its ends rather than wrap. Each
// change is written to the profile at once and raised on changed (the labels that show it
// listen there), in the engine that runs, which owns the wallet as a service.
#include <cstdint>

#include "engine/core/Event.h"

namespace game {

// What a refused purchase shows: the garage's UI implements it beside being a component, so the
// wallet finds it on the object its field names without the shell depending on the garage.
class NoMoneyNotice {
 public:
  virtual ~NoMoneyNotice() = default;
  virtual void ShowNoMoneyFor(int64_t missing) = 0;  // how much the purchase lacks
};

class Wallet {
 public:
  static int32_t Balance();
  static void Add(int32_t sum);
  // Takes sum when the balance holds at least that much; false, changing nothing, otherwise.
  static bool Spend(int32_t sum);
  static void Set(int32_t balance);
  // The new balance, after every change.
  static engine::Event<int32_t>& changed();
};

}  // namespace game
