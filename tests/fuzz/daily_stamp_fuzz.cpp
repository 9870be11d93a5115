// The daily bonus's claim stamp is a text in the profile, which outside hands may edit. Any text
// either reads as a time the clock can hold and prints back as a stamp, or is refused.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/garage/DailyReward.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using game::DailyRewardOrvo;
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto t = DailyRewardOrvo::ParseStamp(text);
  if (!t) return 0;
  const auto since = t->time_since_epoch();
  // Far from the clock's ends: the next claim, a day later, and its countdown still fit.
  if (since < std::chrono::system_clock::duration::zero() ||
      since > std::chrono::system_clock::duration::max() - std::chrono::hours(48))
    std::abort();
  if (DailyRewardOrvo::ParseStamp(DailyRewardOrvo::FormatStamp(*t)) == std::nullopt) std::abort();
  (void)DailyRewardOrvo::FormatSpan(std::chrono::duration_cast<std::chrono::seconds>(since));
  return 0;
}
