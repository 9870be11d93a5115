// A remote call's packed arguments as a receiver unpacks them: any bytes give boxed values or
// one refusal, and what they give packs to bytes that unpack and pack the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/online/Wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto args = platform::wire::UnpackArgs(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!args) {
    if (error.empty()) std::abort();
    return 0;
  }
  std::string once = platform::wire::PackArgs(*args);
  auto again = platform::wire::UnpackArgs(once, &error);
  if (!again || platform::wire::PackArgs(*again) != once) std::abort();
  return 0;
}
