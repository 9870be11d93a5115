// Scenario scripts come from outside (files handed to `drive --script`): reading and checking
// any text must end in a verdict, never a crash, and a refusal must name a line and say why in
// a message that prints whole.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/backend/headless/ScriptRunner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const engine::ScriptResult r = engine::ScriptRunner::Check(text);
  if (!r.ok && (r.line < 0 || r.message.empty() || r.message.find('\0') != std::string::npos)) __builtin_trap();
  return 0;
}
