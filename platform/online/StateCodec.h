#pragma once
// The state stream on the wire. A network object's packet is a short sequence of typed values
// (a frame) quantised to what a player cannot see: a float in steps of 1/255 (the driving
// inputs' resolution), a 3-D vector in steps of 1 cm, a rotation to about 0.06 degree, flags and
// whole numbers as they are. A packet carries either the whole frame or only the values that
// changed since a frame the receiver acknowledged, as zigzag varints of the difference; every
// hop (sender to server, server to each receiver) keeps its own baselines. The server relays an
// object's frame under its owner's seq number, so one encoding serves every receiver that
// acknowledged the same frame. No allocation.
//
// A datagram on the state channel:
//   kind (1 byte), ack count (1 byte), acks {view (varint), seq (2 bytes)},
//   entry count (1 byte), entries {view (varint), seq (2 bytes), base back (1 byte, 0: whole
//   frame), body}; from the server, a pass's newest state of each of the room's other objects
//   body of a whole frame: slot count (1 byte), kinds (4 bits each), each value's zigzag varint
//   body of a delta: a changed-slot mask (1 bit a slot), each changed value's zigzag difference
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/Math.h"

namespace platform::state {

enum class Kind : uint8_t { Bool = 0, Int = 1, Float = 2, Vec3 = 3, Quat = 4 };
constexpr int kMaxSlots = 32;
constexpr int kMaxInts = 48;
constexpr int kRing = 8;  // frames kept for baselines: a base at most 7 packets back
constexpr size_t kDatagram = 1200;  // what fits one datagram on any path

constexpr uint8_t kFromClient = 0xA1;
constexpr uint8_t kFromServer = 0xB1;

int IntsOf(Kind k);

struct Frame {
  uint8_t slots = 0;
  uint8_t ints = 0;
  std::array<Kind, kMaxSlots> kinds{};
  std::array<int32_t, kMaxInts> q{};

  void Clear() { slots = ints = 0; }
  // Appends a value; false when the frame is full.
  bool Add(bool v);
  bool Add(int32_t v);
  bool Add(float v);
  bool Add(const engine::Vec3& v);
  bool Add(const engine::Quat& v);
  bool SameShape(const Frame& o) const;
  bool SameValues(const Frame& o) const;
};

// Reads a frame's values back in order; a read of the wrong kind, or past the end, gives false
// and leaves the value alone.
class FrameReader {
 public:
  explicit FrameReader(const Frame& f) : f_(f) {}
  bool Read(bool& v);
  bool Read(int32_t& v);
  bool Read(float& v);
  bool Read(engine::Vec3& v);
  bool Read(engine::Quat& v);
  bool atEnd() const { return slot_ >= f_.slots; }

 private:
  const int32_t* Take(Kind k);
  const Frame& f_;
  int slot_ = 0;
  int at_ = 0;
};

// The last frames sent or received on one hop, by sequence number.
struct Ring {
  std::array<uint16_t, kRing> seq{};
  std::array<bool, kRing> has{};
  std::array<Frame, kRing> frames{};
  void Reset() { has.fill(false); }
  Frame* Find(uint16_t s) {
    int i = s % kRing;
    return has[i] && seq[i] == s ? &frames[i] : nullptr;
  }
  Frame& Put(uint16_t s, const Frame& f) {
    int i = s % kRing;
    seq[i] = s, has[i] = true, frames[i] = f;
    return frames[i];
  }
};

// A bounded output buffer; writes past the end set `overflow` and are dropped.
struct Writer {
  uint8_t* p;
  size_t cap;
  size_t n = 0;
  bool overflow = false;
  void Byte(uint8_t b) {
    if (n < cap)
      p[n++] = b;
    else
      overflow = true;
  }
  void U16(uint16_t v) { Byte(uint8_t(v)), Byte(uint8_t(v >> 8)); }
  void Varint(uint64_t v);
  void Zigzag(int64_t v) { Varint((uint64_t(v) << 1) ^ uint64_t(v >> 63)); }
};

// Reads within its bounds; a read past the end sets `bad`.
struct Reader {
  const uint8_t* p;
  size_t len;
  size_t n = 0;
  bool bad = false;
  uint8_t Byte() {
    if (n >= len) {
      bad = true;
      return 0;
    }
    return p[n++];
  }
  uint16_t U16() {
    uint16_t lo = Byte();
    return uint16_t(lo | (uint16_t(Byte()) << 8));
  }
  uint64_t Varint();
  int64_t Zigzag() {
    uint64_t u = Varint();
    return int64_t(u >> 1) ^ -int64_t(u & 1);
  }
};

// True when seq a is newer than b on the 16-bit wrapping counter.
inline bool Newer(uint16_t a, uint16_t b) { return a != b && uint16_t(a - b) < 0x8000; }

// Writes a frame's body, whole (base null) or as a delta against base of the same shape.
void EncodeBody(Writer& w, const Frame& f, const Frame* base);
// Reads a body; false for a malformed one (out is then unspecified).
bool DecodeBody(Reader& r, bool whole, const Frame* base, Frame& out);

// One object's stream as its sender keeps it on one hop: the frames sent by seq, and the newest
// the receiver acknowledged.
struct SendStream {
  Ring ring;
  uint16_t seq = 0, acked = 0;
  bool hasAck = false;
  void Ack(uint16_t s) {
    if (ring.Find(s) && (!hasAck || Newer(s, acked))) acked = s, hasAck = true;
  }
};
// Writes f as the next entry of view's stream, a delta against the acknowledged frame while the
// ring holds it (whole otherwise), and keeps f for later deltas; gives the entry's size in bytes.
size_t WriteEntry(Writer& w, uint64_t view, SendStream& s, const Frame& f);

// A state datagram as its receiver reads it (kind kFromServer at a client, kFromClient at the
// server): each ack goes to onAck(view, seq); for each entry, baseOf(head) gives the frame its
// delta is against (asked only when head.back is not 0; null when the receiver does not hold
// it, which ends the read: the rest cannot be parsed without it); then onFrame(head, frame).
// What was handed over before a fault stays handed over. No allocation.
struct EntryHead {
  uint64_t view = 0;
  uint16_t seq = 0;
  uint8_t back = 0;  // 0: a whole frame; else a delta against the frame seq - back
};
enum class DatagramRead { Ok, Malformed, MissingBase };
template <class OnAck, class BaseOf, class OnFrame>
DatagramRead ReadDatagram(const uint8_t* p, size_t n, uint8_t kind, Frame& scratch, OnAck&& onAck, BaseOf&& baseOf,
                          OnFrame&& onFrame) {
  Reader in{p, n};
  if (in.Byte() != kind) return DatagramRead::Malformed;
  const int acks = in.Byte();
  for (int i = 0; i < acks; ++i) {
    const uint64_t view = in.Varint();
    const uint16_t seq = in.U16();
    if (in.bad) return DatagramRead::Malformed;
    onAck(view, seq);
  }
  const int entries = in.Byte();
  if (in.bad) return DatagramRead::Malformed;
  for (int i = 0; i < entries; ++i) {
    EntryHead h;
    h.view = in.Varint();
    h.seq = in.U16();
    h.back = in.Byte();
    if (in.bad) return DatagramRead::Malformed;
    const Frame* base = nullptr;
    if (h.back && !(base = baseOf(static_cast<const EntryHead&>(h)))) return DatagramRead::MissingBase;
    if (!DecodeBody(in, h.back == 0, base, scratch)) return DatagramRead::Malformed;
    onFrame(static_cast<const EntryHead&>(h), static_cast<const Frame&>(scratch));
  }
  return in.n == n ? DatagramRead::Ok : DatagramRead::Malformed;
}


}  // namespace platform::state
