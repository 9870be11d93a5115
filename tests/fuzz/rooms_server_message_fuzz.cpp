// Control messages the rooms server sends a client. Any bytes decode to a message or to one
// refusal; a decoded message encodes to bytes that decode and encode to the very same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/online/Wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto m = platform::wire::DecodeServer(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!m) {
    if (error.empty()) std::abort();
    return 0;
  }
  std::string once = platform::wire::EncodeServer(*m);
  auto again = platform::wire::DecodeServer(once, &error);
  if (!again || platform::wire::EncodeServer(*again) != once) std::abort();
  return 0;
}
