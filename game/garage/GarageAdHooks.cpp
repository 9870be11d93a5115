/*
 * Looks the ad hooks up as a service of the current engine.
 */
#include "game/garage/GarageAdHooks.h"

#include "engine/core/Engine.h"

namespace game {
GarageAdHooks& GarageAdHooks::Get() { return engine::Engine::Get().Service<GarageAdHooks>(); }
}  // namespace game
