// Colour texts of the profile. Any text decodes to a colour (transparent black, with an error
// line, when it is not one); the colour it gives encodes to a 24-character text that decodes to
// the very same bits.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/Log.h"
#include "game/shell/ProfileStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (engine::Log::SetConsole(false), true);
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  engine::Color c = game::ProfileStore::DecodeColor("fuzz", text);
  std::string again = game::ProfileStore::EncodeColor(c);
  if (again.size() != 24 || again.back() != '=') std::abort();
  engine::Color back = game::ProfileStore::DecodeColor("fuzz", again);
  if (std::memcmp(&c, &back, sizeof c) != 0) std::abort();
  engine::Log::ClearCapture();
  return 0;
}
