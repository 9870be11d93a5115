#include "game/world/LocalCar.h"

#include "engine/core/RunRandom.h"
#include "engine/physics/Collider.h"
#include "game/map/NavigatorPlayer.h"
#include "game/shell/ProfileStore.h"

namespace game {
bool SingleMode() { return ProfileStore::Contains("game_mode") && ProfileStore::ReadText("game_mode") == "single"; }

NavigatorPlayer* CarMarkerAbove(const engine::Object& o) { return GetFirstParentWithComponent<NavigatorPlayer>(o); }

bool IsLocalPlayerContact(const engine::Collider& other) {
  const engine::Object& o = other.object();
  if (!o.CompareTag("Player")) return false;
  // A player's car carries the marker; a traffic car has the builder's "Player" collider but
  // none, and must not pick up coins or open gates for the player.
  NavigatorPlayer* marker = CarMarkerAbove(o);
  return marker && (marker->isMine || SingleMode());
}

std::mt19937& WorldRandom() { return engine::RunRandom::Current().generator(); }
void SeedWorldRandom(uint32_t seed) { engine::RunRandom::Current().Reseed(seed); }

float RandomRange(float lo, float hi) {
  if (!(hi > lo)) return lo;
  return std::uniform_real_distribution<float>(lo, hi)(WorldRandom());
}

int RandomInt(int lo, int hiInclusive) {
  if (hiInclusive <= lo) return lo;
  return std::uniform_int_distribution<int>(lo, hiInclusive)(WorldRandom());
}

}  // namespace game
