/*
 * Turns an object's typed values into a frame of quantised integers, that frame into bytes, and
 * both back again. On the sending side Add fills a frame and WriteEntry numbers it, picks a
 * baseline from the stream's ring and has EncodeBody write it whole or as differences. On the
 * receiving side DecodeBody rebuilds the frame from the bytes and FrameReader hands the values out
 * in the order they were added. Both sides walk slots and integers together, stepping by IntsOf,
 * so its counts are part of the wire format.
 */
#include "platform/online/StateCodec.h"

#include <cmath>

namespace platform::state {

namespace {

// NaN and infinity become 0 and large values clamp, since converting an out-of-range double to
// int32_t is undefined. With scale 255, 0.5 gives 127.5, stored as 128 and read back as about
// 0.502.
int32_t Quantise(float v, float scale) {
  if (!std::isfinite(v)) return 0;
  double q = std::round(double(v) * scale);
  if (q > 2147483647.0) return INT32_MAX;
  if (q < -2147483648.0) return INT32_MIN;
  return int32_t(q);
}

constexpr float kFloatScale = 255.0f;  // driving inputs' resolution
constexpr float kVecScale = 100.0f;    // 1 cm
constexpr float kQuatScale = 2048.0f;  // a component step of 1/2048: about 0.06 degree

}  // namespace

int IntsOf(Kind k) {
  switch (k) {
    case Kind::Vec3:
      return 3;
    case Kind::Quat:
      return 4;
    default:
      return 1;
  }
}

static bool Push(Frame& f, Kind k, std::initializer_list<int32_t> vals) {
  // Both limits are tested before anything is written, so a refused value leaves the frame as it
  // was. Twelve quaternions reach the 48 integers with only 12 slots used.
  if (f.slots >= kMaxSlots || f.ints + int(vals.size()) > kMaxInts) return false;
  f.kinds[f.slots++] = k;
  for (int32_t v : vals) f.q[f.ints++] = v;
  return true;
}

bool Frame::Add(bool v) { return Push(*this, Kind::Bool, {v ? 1 : 0}); }
bool Frame::Add(int32_t v) { return Push(*this, Kind::Int, {v}); }
bool Frame::Add(float v) { return Push(*this, Kind::Float, {Quantise(v, kFloatScale)}); }
bool Frame::Add(const engine::Vec3& v) {
  return Push(*this, Kind::Vec3, {Quantise(v.x, kVecScale), Quantise(v.y, kVecScale), Quantise(v.z, kVecScale)});
}
bool Frame::Add(const engine::Quat& r) {
  engine::Quat q = r;
  float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  // A zero or non-finite quaternion has no direction to normalise, so it is sent as the identity.
  if (!std::isfinite(len) || len < 1e-6f)
    q = engine::Quat(1, 0, 0, 0);
  else
    q = q / len;
  if (q.w < 0) q = -q;  // q and -q are one rotation: keep one, so deltas stay small
  return Push(*this, Kind::Quat,
              {Quantise(q.x, kQuatScale), Quantise(q.y, kQuatScale), Quantise(q.z, kQuatScale), Quantise(q.w, kQuatScale)});
}

bool Frame::SameShape(const Frame& o) const {
  if (slots != o.slots || ints != o.ints) return false;
  // Kinds past the slot count are ignored: Clear resets only the counts and leaves old entries
  // behind.
  for (int i = 0; i < slots; ++i)
    if (kinds[i] != o.kinds[i]) return false;
  return true;
}
bool Frame::SameValues(const Frame& o) const {
  if (!SameShape(o)) return false;
  for (int i = 0; i < ints; ++i)
    if (q[i] != o.q[i]) return false;
  return true;
}

const int32_t* FrameReader::Take(Kind k) {
  // A mismatch moves neither index, so the caller can still read the same slot as another kind.
  if (slot_ >= f_.slots || f_.kinds[slot_] != k) return nullptr;
  const int32_t* at = &f_.q[at_];
  at_ += IntsOf(k);
  ++slot_;
  return at;
}
bool FrameReader::Read(bool& v) {
  auto* p = Take(Kind::Bool);
  if (p) v = *p != 0;
  return p;
}
bool FrameReader::Read(int32_t& v) {
  auto* p = Take(Kind::Int);
  if (p) v = *p;
  return p;
}
bool FrameReader::Read(float& v) {
  auto* p = Take(Kind::Float);
  if (p) v = float(*p) / kFloatScale;
  return p;
}
bool FrameReader::Read(engine::Vec3& v) {
  auto* p = Take(Kind::Vec3);
  if (p) v = engine::Vec3(float(p[0]), float(p[1]), float(p[2])) / kVecScale;
  return p;
}
bool FrameReader::Read(engine::Quat& v) {
  auto* p = Take(Kind::Quat);
  if (!p) return false;
  // The frame holds x, y, z, w but the constructor takes w first. Rounding each component shifts
  // the length slightly off 1, hence the division below.
  engine::Quat q(float(p[3]) / kQuatScale, float(p[0]) / kQuatScale, float(p[1]) / kQuatScale, float(p[2]) / kQuatScale);
  float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  v = len > 1e-3f ? q / len : engine::Quat(1, 0, 0, 0);
  return true;
}

void Writer::Varint(uint64_t v) {
  while (v >= 0x80) {
    // Seven bits a byte, lowest first, the top bit meaning more follow: 300 goes out as 0xAC 0x02.
    Byte(uint8_t(v | 0x80));
    v >>= 7;
  }
  Byte(uint8_t(v));
}

uint64_t Reader::Varint() {
  uint64_t v = 0;
  // Ten bytes cover 64 bits; a tenth that still asks for more marks the reader bad.
  for (int shift = 0; shift < 64; shift += 7) {
    uint8_t b = Byte();
    if (bad) return 0;
    v |= uint64_t(b & 0x7f) << shift;
    if (!(b & 0x80)) return v;
  }
  bad = true;
  return 0;
}

void EncodeBody(Writer& w, const Frame& f, const Frame* base) {
  if (!base) {
    w.Byte(f.slots);
    // Two kinds share a byte, the earlier in the low half: Vec3 then Quat gives 0x43. An odd last
    // slot leaves the high half 0.
    for (int i = 0; i < f.slots; i += 2)
      w.Byte(uint8_t(uint8_t(f.kinds[i]) | (i + 1 < f.slots ? uint8_t(f.kinds[i + 1]) << 4 : 0)));
    for (int i = 0; i < f.ints; ++i) w.Zigzag(f.q[i]);
    return;
  }
  // The mask first, then the changed slots' differences.
  uint8_t mask[kMaxSlots / 8] = {};
  // One bit covers a whole slot, so a vector that moved only in y still sends three differences,
  // two of them 0. Slot 9 is bit 1 of byte 1.
  for (int s = 0, at = 0; s < f.slots; at += IntsOf(f.kinds[s]), ++s)
    for (int k = 0; k < IntsOf(f.kinds[s]); ++k)
      if (f.q[at + k] != base->q[at + k]) mask[s / 8] |= uint8_t(1 << (s % 8));
  for (int i = 0; i < (f.slots + 7) / 8; ++i) w.Byte(mask[i]);
  // Widened to 64 bits because two int32_t values can differ by more than an int32_t holds.
  for (int s = 0, at = 0; s < f.slots; at += IntsOf(f.kinds[s]), ++s)
    if (mask[s / 8] & (1 << (s % 8)))
      for (int k = 0; k < IntsOf(f.kinds[s]); ++k) w.Zigzag(int64_t(f.q[at + k]) - int64_t(base->q[at + k]));
}

size_t WriteEntry(Writer& w, uint64_t view, SendStream& s, const Frame& f) {
  const uint16_t seq = ++s.seq;
  const Frame* base = nullptr;
  // The subtraction wraps with the counter: seq 2 against acked 65534 is 4 back. A changed shape
  // falls back to a whole frame, as a delta carries no kinds.
  if (s.hasAck && uint16_t(seq - s.acked) < kRing)
    if (const Frame* b = s.ring.Find(s.acked); b && b->SameShape(f)) base = b;
  const size_t before = w.n;
  w.Varint(view), w.U16(seq), w.Byte(base ? uint8_t(seq - s.acked) : 0);
  EncodeBody(w, f, base);
  // Stored even when the writer overflowed; the returned size then counts only the bytes that
  // fitted.
  s.ring.Put(seq, f);
  return w.n - before;
}

bool DecodeBody(Reader& r, bool whole, const Frame* base, Frame& out) {
  if (whole) {
    uint8_t slots = r.Byte();
    if (r.bad || slots > kMaxSlots) return false;
    out.slots = slots;
    out.ints = 0;
    for (int i = 0; i < slots; i += 2) {
      uint8_t b = r.Byte();
      for (int h = 0; h < 2 && i + h < slots; ++h) {
        uint8_t k = h ? (b >> 4) : (b & 0x0f);
        if (k > uint8_t(Kind::Quat)) return false;
        out.kinds[i + h] = Kind(k);
        out.ints = uint8_t(out.ints + IntsOf(Kind(k)));
        // Checked at every slot, so the 8-bit sum stays at 52 or less and cannot wrap.
        if (out.ints > kMaxInts) return false;
      }
    }
    for (int i = 0; i < out.ints; ++i) {
      int64_t v = r.Zigzag();
      if (v < INT32_MIN || v > INT32_MAX) return false;
      out.q[i] = int32_t(v);
    }
    return !r.bad;
  }
  if (!base) return false;
  // The copy brings the shape and the values of unchanged slots; out may be the base itself, which
  // is then updated in place.
  if (&out != base) out = *base;
  uint8_t mask[kMaxSlots / 8] = {};
  for (int i = 0; i < (out.slots + 7) / 8; ++i) mask[i] = r.Byte();
  if (r.bad) return false;
  for (int s = 0, at = 0; s < out.slots; at += IntsOf(out.kinds[s]), ++s)
    if (mask[s / 8] & (1 << (s % 8)))
      for (int k = 0; k < IntsOf(out.kinds[s]); ++k) {
        const int64_t delta = r.Zigzag();
        int64_t v = 0;
        // A hostile delta may overflow even 64 bits: refused, never wrapped.
        if (r.bad || __builtin_add_overflow(int64_t(out.q[at + k]), delta, &v) || v < INT32_MIN || v > INT32_MAX)
          return false;
        out.q[at + k] = int32_t(v);
      }
  // Mask bits past the last slot are not ours to set.
  if (out.slots % 8 && (mask[out.slots / 8] >> (out.slots % 8))) return false;
  return true;
}

}  // namespace platform::state
