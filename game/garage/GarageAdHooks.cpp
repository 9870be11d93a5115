#include "game/garage/GarageAdHooks.h"

namespace game {
namespace {
GarageAdHooks g_hooks;
}
GarageAdHooks& GarageAdHooks::Get() { return g_hooks; }
}  // namespace game
