#include "game/garage/SteeringScheme.h"

#include "engine/core/Log.h"

namespace game {
namespace {
int g_scheme = 0;  // the vehicle package's default: on-screen buttons
}

int CurrentSteeringScheme() { return g_scheme; }

bool SetSteeringScheme(int scheme) {
  if (scheme < 0 || scheme > 2) {
    engine::Log::Error("Unknown steering scheme " + std::to_string(scheme) + " (0 buttons, 1 tilt, 2 steering wheel)");
    return false;
  }
  g_scheme = scheme;
  return true;
}

}  // namespace game
