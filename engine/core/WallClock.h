#pragma once
// The calendar date and time the game reads (daily rewards, claim stamps). A windowed run follows
// the system clock; a headless run starts at a fixed moment and advances with the simulated
// clock, so scripted play repeats exactly. Scripts and tests may move it either way.
#include <chrono>
#include <cstdint>

namespace engine {

class WallClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;

  // The moment a headless run starts at: 2026-01-01 12:00:00 UTC.
  static constexpr std::int64_t kHeadlessStartUnix = 1767268800;

  // Now: the system clock (or the fixed start plus the engine's real seconds when fixed), plus
  // the shift.
  TimePoint Now(double engineRealSeconds) const;
  void StartAt(TimePoint start) { fixedStart_ = start; fixed_ = true; }
  // From now on (the engine's real seconds now given) Now() reads `now`, and advances as before.
  void SetNow(TimePoint now, double engineRealSeconds);
  void FollowSystemClock() { fixed_ = false; }
  bool fixed() const { return fixed_; }
  void Shift(std::chrono::seconds by) { shift_ += by; }
  std::chrono::seconds shift() const { return shift_; }

  // The running engine's clock, or the system clock when no engine exists.
  static TimePoint Current();

 private:
  bool fixed_ = false;
  TimePoint fixedStart_{};
  std::chrono::seconds shift_{0};
};

}  // namespace engine
