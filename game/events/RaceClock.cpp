#include "game/events/RaceClock.h"

#include <cmath>

namespace game {

std::string ClockText(float seconds) {
  double t = seconds;
  long long minutes = static_cast<long long>(std::floor(t / 60.0));
  long long wholeSeconds = static_cast<long long>(std::floor(std::fmod(t, 60.0)));
  // nearbyint rounds in the default mode, to nearest with halves to even.
  long long millis = static_cast<long long>(std::nearbyint(std::fmod(t * 1000.0, 1000.0)));
  return std::to_string(minutes) + ":" + std::to_string(wholeSeconds) + ":" + std::to_string(millis);
}

}  // namespace game
