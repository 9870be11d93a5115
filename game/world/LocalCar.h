#pragma once
// Tests the city's triggers share: which contact is the local player's car, and the world's
// random draws.
#include <cstdint>
#include <random>

namespace engine {
class Collider;
class Object;
}  // namespace engine

namespace game {

class NavigatorPlayer;

// The nearest object above `o` (starting at its parent) that carries a T.
template <class T>
T* GetFirstParentWithComponent(const engine::Object& o);

// The collider's object is tagged "Player" and its car is the local player's: the marker above
// it reports isMine, or the game is played alone ("game_mode" is "single"). A collider with no
// marker above it (a traffic car's) is nobody's.
bool IsLocalPlayerContact(const engine::Collider& other);
// The marker of the car that `o` belongs to (the search starts at o's parent), or null.
NavigatorPlayer* CarMarkerAbove(const engine::Object& o);
bool SingleMode();

// The world's random numbers: the run's one source of chance (engine::RunRandom), so a recorded
// run replays with the same spawn points and sound delays.
std::mt19937& WorldRandom();
void SeedWorldRandom(uint32_t seed);
// Uniform in [lo, hi) for floats, [lo, hi] for whole numbers.
float RandomRange(float lo, float hi);
int RandomInt(int lo, int hiInclusive);

}  // namespace game

#include "engine/core/Object.h"

namespace game {
template <class T>
T* GetFirstParentWithComponent(const engine::Object& o) {
  for (engine::Object* p = o.parent(); p; p = p->parent())
    if (T* t = p->GetComponent<T>()) return t;
  return nullptr;
}
}  // namespace game
