// Ad network settings (assets/ads/network.json, `drive --ads FILE`). Any text either lays valid
// settings over the old ones, within their bounds, or is refused with a reason and changes nothing.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ads/AdNetwork.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  platform::AdSettings s;
  const uint32_t seedBefore = s.seed;
  std::string error;
  if (!platform::ApplyAdSettingsJson(text, s, &error)) {
    if (error.empty() || s.seed != seedBefore) std::abort();
    return 0;
  }
  auto share = [](double v) { return std::isfinite(v) && v >= 0 && v <= 1; };
  for (const platform::AdKindSettings& k : s.kinds)
    if (!share(k.fill) || !share(k.fail) || !share(k.showFail) || !std::isfinite(k.latency) || k.latency < 0) std::abort();
  if (s.inventory.size() > platform::kMaxAdCreatives) std::abort();
  for (const auto& c : s.inventory)
    if (c.headline.empty()) std::abort();
  for (char c : s.currency)
    if (c < 'A' || c > 'Z') std::abort();
  return 0;
}
