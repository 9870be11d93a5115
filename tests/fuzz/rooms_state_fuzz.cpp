// A state packet's body as the server and the clients read it: the first byte says whole frame
// or delta against a fixed car-like base. Reads stay in bounds; a frame read whole or as a delta
// encodes to a body that reads back to the same frame, whole and against the base alike.
#include <cstdint>
#include <cstdlib>

#include "platform/online/StateCodec.h"

using namespace platform::state;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Frame base;
  for (int i = 0; i < 7; ++i) base.Add(0.25f * float(i));
  base.Add(int32_t(3)), base.Add(true), base.Add(engine::Vec3(100, 2, -40)), base.Add(engine::Quat(1, 0, 0, 0));
  bool whole = data[0] & 1;
  Reader in{data + 1, size - 1};
  Frame f;
  if (!DecodeBody(in, whole, &base, f)) return 0;
  if (f.slots > kMaxSlots || f.ints > kMaxInts) std::abort();
  uint8_t buf[1024];
  const Frame* bases[] = {nullptr, &base};
  for (const Frame* b : bases) {
    if (b && !b->SameShape(f)) continue;
    Writer w{buf, sizeof buf};
    EncodeBody(w, f, b);
    if (w.overflow) std::abort();
    Reader r{buf, w.n};
    Frame back;
    if (!DecodeBody(r, b == nullptr, b, back) || !back.SameValues(f) || r.n != w.n) std::abort();
  }
  return 0;
}
