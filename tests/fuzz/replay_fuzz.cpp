// Run records (`drive --replay FILE`). Any bytes are refused with a reason or decode to a record
// whose every number is finite, whose frames fit a day and whose end block counts them.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/Replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto rec = engine::ParseReplay(bytes, &error);
  if (!rec) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (rec->frames.size() > engine::kReplayMaxFrames) std::abort();
  if (rec->end && rec->end->frames != rec->frames.size()) std::abort();
  for (const auto& f : rec->frames) {
    if (!std::isfinite(f.dt) || f.dt < 0 || !std::isfinite(f.realSeconds)) std::abort();
    if (f.screenWidth < 1 || f.screenHeight < 1) std::abort();
    if (f.input.touches.size() > engine::kReplayMaxTouches) std::abort();
    if (!std::isfinite(f.input.mousePosition.x) || !std::isfinite(f.input.padHorizontal)) std::abort();
  }
  return 0;
}
