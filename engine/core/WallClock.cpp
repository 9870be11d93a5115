/*
 * Computes the game's calendar time from the system clock or a fixed start plus engine seconds.
 */
#include "engine/core/WallClock.h"

#include "engine/core/Engine.h"

namespace engine {

WallClock::TimePoint WallClock::Now(double engineRealSeconds) const {
  TimePoint base = std::chrono::system_clock::now();
  if (fixed_) {
    base = fixedStart_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                             std::chrono::duration<double>(engineRealSeconds));
  }
  return base + shift_;
}

// Solves Now() for the start and makes the clock fixed: with a shift of 60 s and 10 s elapsed, the
// start is 70 s before now.
void WallClock::SetNow(TimePoint now, double engineRealSeconds) {
  StartAt(now - shift_ -
          std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(engineRealSeconds)));
}

WallClock::TimePoint WallClock::Current() {
  Engine* e = Engine::TryGet();
  if (!e) return std::chrono::system_clock::now();
  return e->wallClock().Now(e->clock().realTime);
}

}  // namespace engine
