// The map's settings records (assets/map/*.json). Any text gives a record: the fields that fit,
// the defaults for the rest, and a line for each that did not.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/map/MapSettings.h"
#include "tests/fuzz/FuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::EnsureWorld();  // pictures and templates resolve against the game's resources
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string errors;
  const game::Storage s = game::ParseStorage(text, &errors);
  if (s.showMapKey == engine::Key::None || s.showNavigatorKey == engine::Key::None) std::abort();
  errors.clear();
  game::ParseLevelMapSettings(text, &errors);
  return 0;
}
