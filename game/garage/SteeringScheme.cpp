#include "game/garage/SteeringScheme.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace game {
namespace {
// The setting for the current engine's run; the vehicle package's default is the buttons.
struct SteeringSetting {
  int scheme = 0;
};
SteeringSetting& Setting() { return engine::Engine::Get().Service<SteeringSetting>(); }
}  // namespace

int CurrentSteeringScheme() { return Setting().scheme; }

bool SetSteeringScheme(int scheme) {
  if (scheme < 0 || scheme > 2) {
    engine::Log::Error("Unknown steering scheme " + std::to_string(scheme) + " (0 buttons, 1 tilt, 2 steering wheel)");
    return false;
  }
  Setting().scheme = scheme;
  return true;
}

}  // namespace game
