/*
 * Every change of the balance ends in Set, which stores the value before raising the event, so a
 * listener that reads Balance sees the new sum. Add and Spend calculate in 64 bits first.
 */
#include "game/shell/Wallet.h"

#include <algorithm>
#include <limits>

#include "engine/core/Engine.h"
#include "game/shell/ProfileKeys.h"
#include "game/shell/ProfileStore.h"

namespace game {

namespace {

struct WalletEvents {
  engine::Event<int32_t> changed;
};

// Clamps instead of wrapping: 2147483647 plus 1 stays 2147483647.
int32_t Saturate(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t Wallet::Balance() { return ProfileStore::ReadInt(keys::kMoney); }

void Wallet::Set(int32_t balance) {
  ProfileStore::WriteInt(keys::kMoney, balance);
  changed().Raise(balance);
}

void Wallet::Add(int32_t sum) { Set(Saturate(int64_t(Balance()) + sum)); }

bool Wallet::Spend(int32_t sum) {
  const int64_t left = int64_t(Balance()) - sum;
  if (left < 0) return false;
  Set(Saturate(left));
  return true;
}

engine::Event<int32_t>& Wallet::changed() { return engine::Engine::Get().Service<WalletEvents>().changed; }

}  // namespace game
