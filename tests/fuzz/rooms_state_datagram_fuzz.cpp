// A state datagram as a client reads the server's (acks, then a pass's batch of entries, whole or
// as deltas against a frame the client holds), raw with its connection's header in front or on
// the connection. Reads stay in bounds; a datagram that reads whole is written again from what
// was read, and that reads back to the same header, acks and frames.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/online/StateCodec.h"
#include "platform/online/StatePath.h"

using namespace platform::state;

namespace {

constexpr uint64_t kHeldView = 1001;
constexpr uint16_t kHeldSeq = 5;

struct Got {
  int acks = 0, entries = 0;
  uint64_t ackView[256];
  uint16_t ackSeq[256];
  EntryHead head[256];
  Frame frame[256];
};

DatagramRead Read(const uint8_t* p, size_t n, const Frame& held, Got& got) {
  Frame scratch;
  return ReadDatagram(
      p, n, kFromServer, scratch,
      [&](uint64_t view, uint16_t seq) {
        if (got.acks >= 256) std::abort();
        got.ackView[got.acks] = view, got.ackSeq[got.acks++] = seq;
      },
      [&](const EntryHead& h) -> const Frame* {
        return h.view == kHeldView && uint16_t(h.seq - h.back) == kHeldSeq ? &held : nullptr;
      },
      [&](const EntryHead& h, const Frame& f) {
        if (got.entries >= 256 || f.slots > kMaxSlots || f.ints > kMaxInts) std::abort();
        got.head[got.entries] = h, got.frame[got.entries++] = f;
      });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Frame held;
  for (int i = 0; i < 7; ++i) held.Add(0.25f * float(i));
  held.Add(int32_t(3)), held.Add(true), held.Add(engine::Vec3(100, 2, -40)), held.Add(engine::Quat(1, 0, 0, 0));
  uint16_t index;
  uint32_t id;
  if (platform::statepath::ReadHeader(data, size, &index, &id)) {
    uint8_t head[platform::statepath::kHeader];
    platform::statepath::WriteHeader(head, index, id);
    if (std::memcmp(head, data, sizeof head) != 0) std::abort();
    data += sizeof head, size -= sizeof head;
  }
  static Got got, again;
  got.acks = got.entries = 0;
  if (Read(data, size, held, got) != DatagramRead::Ok) return 0;

  static uint8_t buf[256 * (8 + 260) + 256 * 13 + 3];
  Writer w{buf, sizeof buf};
  w.Byte(kFromServer), w.Byte(uint8_t(got.acks));
  for (int i = 0; i < got.acks; ++i) w.Varint(got.ackView[i]), w.U16(got.ackSeq[i]);
  w.Byte(uint8_t(got.entries));
  for (int i = 0; i < got.entries; ++i) {
    const EntryHead& h = got.head[i];
    w.Varint(h.view), w.U16(h.seq), w.Byte(h.back);
    EncodeBody(w, got.frame[i], h.back ? &held : nullptr);
  }
  if (w.overflow) std::abort();
  again.acks = again.entries = 0;
  if (Read(buf, w.n, held, again) != DatagramRead::Ok || again.acks != got.acks || again.entries != got.entries) std::abort();
  for (int i = 0; i < got.acks; ++i)
    if (again.ackView[i] != got.ackView[i] || again.ackSeq[i] != got.ackSeq[i]) std::abort();
  for (int i = 0; i < got.entries; ++i)
    if (again.head[i].view != got.head[i].view || again.head[i].seq != got.head[i].seq || !again.frame[i].SameValues(got.frame[i]))
      std::abort();
  return 0;
}
