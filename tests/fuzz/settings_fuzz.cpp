// The player's settings file (`$XDG_CONFIG_HOME/drive/settings.json`, `drive --settings FILE`).
// Any text gives settings within their bounds, every value refused named in an error line, and
// what is written back reads again as the same settings without an error.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/shell/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  game::SettingsText read = game::ParseSettings(text);
  const game::PlayerSettings& s = read.values;
  auto within = [](float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; };
  const engine::RenderQuality& q = s.customGraphics;
  if (!within(s.musicVolume, 0, 1) || !within(s.soundVolume, 0, 1) || !within(q.resolutionScale, 0.5f, 1) ||
      !within(q.drawDistance, 0.3f, 1.5f) || (q.msaaSamples != 0 && q.msaaSamples != 2 && q.msaaSamples != 4 && q.msaaSamples != 8))
    std::abort();
  if (s.steering < 0 || s.steering > 2 || s.driving < 0 || s.driving > 5 || int(s.graphics) < 0 || int(s.graphics) > 3)
    std::abort();
  for (const auto& e : read.errors)
    if (e.empty()) std::abort();
  game::SettingsText again = game::ParseSettings(game::WriteSettings(s, read.unknown));
  if (!again.errors.empty() || !(again.values == s)) std::abort();
  return 0;
}
