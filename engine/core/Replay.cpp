/*
 * Turns a run into a byte record and back. The writer puts down a header, then frames that hold
 * just what changed since the one before, then an end block, and ParseReplay reads the same fields
 * in the same order, so a change on one side needs its match on the other. Both sides carry the
 * previous frame along to work out the next. While recording, RecordingBackend collects a frame
 * from PollInput to Present and passes it to the writer; while replaying, ReplayBackend puts the
 * current frame's input and screen size into the engine. The snapshot and digest functions
 * describe the state a run ended in.
 */
#include "engine/core/Replay.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "engine/core/Application.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {

constexpr char kMagic[] = "DRIVE-REPLAY 1\n";
// The literal's closing NUL is left out, so 15 bytes are written and compared, not 16.
constexpr size_t kMagicLength = sizeof kMagic - 1;

// Frame flags: what the frame changed against the one before it.
enum : uint8_t {
  kInputChanged = 1,
  kTimeChanged = 2,      // a frame length other than the previous one
  kRealTimeJumped = 4,   // real time other than the previous plus the frame's length
  kScreenChanged = 8,
  // Stands where a frame's flags byte would, so it must differ from every mix of the change bits,
  // which reach 15 at most.
  kEndOfFrames = 0x80,
};

// ---- little-endian writing ----

void PutRaw(std::string& out, const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
template <typename T>
void Put(std::string& out, T v) {
  // The raw bytes of a type that owns memory, such as std::string, would be pointers that mean
  // nothing in a later run.
  static_assert(std::is_trivially_copyable_v<T>);
  PutRaw(out, &v, sizeof v);  // the game runs on little-endian machines only
}
// The length goes first, so a text may hold any byte, NUL and newline included.
void PutText(std::string& out, const std::string& s) {
  Put<uint32_t>(out, uint32_t(s.size()));
  out += s;
}
template <size_t N>
void PutBits(std::string& out, const bool (&bits)[N]) {
  // The size is rounded up to whole bytes: 10 flags take 2 bytes, and flag 9 is bit 1 of the
  // second. Unused high bits stay zero, which keeps equal flags equal as bytes for SameInput.
  uint8_t bytes[(N + 7) / 8] = {};
  for (size_t i = 0; i < N; ++i)
    if (bits[i]) bytes[i / 8] |= uint8_t(1u << (i % 8));
  PutRaw(out, bytes, sizeof bytes);
}

void PutSnapshot(std::string& out, const ProfileSnapshot& s) {
  Put<uint32_t>(out, uint32_t(s.size()));
  for (auto& e : s) {
    PutText(out, e.key);
    Put<uint8_t>(out, uint8_t(e.kind));
    switch (e.kind) {
      case Preferences::Kind::Int: Put(out, e.i); break;
      case Preferences::Kind::Float: Put(out, e.f); break;
      case Preferences::Kind::Text: PutText(out, e.text); break;
      // An entry without a value ends after its kind byte, and GetSnapshot likewise reads nothing
      // more for it.
      case Preferences::Kind::None: break;
    }
  }
}

// The field order here is the format: GetInput reads back in exactly this order, with no tags to
// find its place by.
void PutInput(std::string& out, const InputState& in) {
  PutBits(out, in.keyHeld);
  PutBits(out, in.keyDown);
  PutBits(out, in.keyUp);
  PutBits(out, in.mouseHeld);
  PutBits(out, in.mouseDown);
  PutBits(out, in.mouseUp);
  for (float v : {in.mousePosition.x, in.mousePosition.y, in.mouseDelta.x, in.mouseDelta.y, in.scroll.x, in.scroll.y})
    Put(out, v);
  // Touches past the limit are dropped, because GetInput refuses a larger count. With 12 touches
  // the count says 10 and the loop below stops after ten, so the two agree.
  Put<uint8_t>(out, uint8_t(std::min(in.touches.size(), kReplayMaxTouches)));
  for (size_t i = 0; i < in.touches.size() && i < kReplayMaxTouches; ++i) {
    const Touch& t = in.touches[i];
    Put<int32_t>(out, t.fingerId);
    Put<uint8_t>(out, uint8_t(t.phase));
    for (float v : {t.position.x, t.position.y, t.deltaPosition.x, t.deltaPosition.y}) Put(out, v);
  }
  for (float v : {in.padHorizontal, in.padVertical, in.padLeftTrigger, in.padRightTrigger, in.acceleration.x,
                  in.acceleration.y, in.acceleration.z})
    Put(out, v);
  PutBits(out, in.padHeld);
  PutBits(out, in.padDown);
  Put<uint8_t>(out, in.anyKeyDown);
}

// Compares what would be written rather than the structs, so a difference the record can't hold,
// such as an eleventh touch, doesn't count as a change.
bool SameInput(const InputState& a, const InputState& b) {
  std::string x, y;
  PutInput(x, a);
  PutInput(y, b);
  return x == y;
}

// ---- reading, every length and value checked ----

class Reader {
 public:
  // Holds a reference, so the string must outlive the reader.
  explicit Reader(const std::string& bytes) : s_(bytes) {}
  bool ok() const { return error_.empty(); }
  bool truncated() const { return truncated_; }
  const std::string& error() const { return error_; }
  bool atEnd() const { return pos_ >= s_.size(); }
  // The first failure wins, with the position where it arose; what fails after it is just a
  // consequence.
  void Fail(const std::string& what) {
    if (error_.empty()) error_ = what + " at byte " + std::to_string(pos_);
  }
  // After any failure this reads nothing more and leaves the target untouched. Callers can
  // therefore read a run of fields and test ok() once at the end.
  bool Raw(void* p, size_t n) {
    if (!ok()) return false;
    // Comparing against what is left can't overflow, as pos_ never passes the end. The truncated
    // flag is set just when running short is the first failure, which lets ParseReplay tell a
    // cut-off record from a damaged one.
    if (s_.size() - pos_ < n) return truncated_ = true, Fail("the record ends early"), false;
    std::memcpy(p, s_.data() + pos_, n);
    pos_ += n;
    return true;
  }
  template <typename T>
  T Get() {
    // Zeroed first, so a failed read gives 0 and not leftover memory.
    T v{};
    Raw(&v, sizeof v);
    return v;
  }
  float Finite() {
    float v = Get<float>();
    if (!std::isfinite(v)) Fail("a number that is not finite");
    return v;
  }
  std::string Text(size_t limit) {
    uint32_t n = Get<uint32_t>();
    // Tested before the string is made, so a damaged length can't ask for gigabytes.
    if (n > limit) return Fail("a text of " + std::to_string(n) + " bytes, over " + std::to_string(limit)), "";
    // If the bytes then run short, the result is n NULs, so the text means something only while
    // ok() holds.
    std::string out(n, '\0');
    if (n) Raw(out.data(), n);
    return out;
  }
  template <size_t N>
  void Bits(bool (&bits)[N]) {
    uint8_t bytes[(N + 7) / 8] = {};
    Raw(bytes, sizeof bytes);
    for (size_t i = 0; i < N; ++i) bits[i] = bytes[i / 8] & (1u << (i % 8));
  }

 private:
  const std::string& s_;
  size_t pos_ = 0;
  std::string error_;
  bool truncated_ = false;
};

// On failure this returns the entries read so far; the caller has to look at r.ok() before using
// them.
ProfileSnapshot GetSnapshot(Reader& r) {
  ProfileSnapshot out;
  uint32_t n = r.Get<uint32_t>();
  if (n > kReplayMaxEntries) return r.Fail("a profile of " + std::to_string(n) + " entries"), out;
  for (uint32_t i = 0; i < n && r.ok(); ++i) {
    ProfileEntry e;
    e.key = r.Text(4096);
    uint8_t kind = r.Get<uint8_t>();
    // Tested as a number before the cast, so a byte above the last accepted kind never becomes a
    // Kind.
    if (kind > uint8_t(Preferences::Kind::Text)) return r.Fail("a profile value of unknown kind"), out;
    e.kind = Preferences::Kind(kind);
    if (e.kind == Preferences::Kind::Int) e.i = r.Get<int32_t>();
    if (e.kind == Preferences::Kind::Float) e.f = r.Finite();
    if (e.kind == Preferences::Kind::Text) e.text = r.Text(kReplayMaxText);
    // Keys must rise strictly, which also refuses duplicates: "a" after "a" fails just as "a"
    // after "b" does. FirstDifference depends on this order.
    if (!out.empty() && !(out.back().key < e.key)) return r.Fail("profile keys out of order"), out;
    out.push_back(std::move(e));
  }
  return out;
}

// Starts from an empty state because ParseReplay passes the same InputState for each frame;
// without that, touches would pile up from frame to frame.
void GetInput(Reader& r, InputState& in) {
  in = InputState{};
  r.Bits(in.keyHeld);
  r.Bits(in.keyDown);
  r.Bits(in.keyUp);
  r.Bits(in.mouseHeld);
  r.Bits(in.mouseDown);
  r.Bits(in.mouseUp);
  for (float* v : {&in.mousePosition.x, &in.mousePosition.y, &in.mouseDelta.x, &in.mouseDelta.y, &in.scroll.x,
                   &in.scroll.y})
    *v = r.Finite();
  uint8_t touches = r.Get<uint8_t>();
  if (touches > kReplayMaxTouches) return r.Fail("a frame with " + std::to_string(touches) + " touches");
  for (uint8_t i = 0; i < touches && r.ok(); ++i) {
    Touch t;
    t.fingerId = r.Get<int32_t>();
    uint8_t phase = r.Get<uint8_t>();
    if (phase > uint8_t(TouchPhase::Canceled)) return r.Fail("a touch of unknown phase");
    t.phase = TouchPhase(phase);
    for (float* v : {&t.position.x, &t.position.y, &t.deltaPosition.x, &t.deltaPosition.y}) *v = r.Finite();
    in.touches.push_back(t);
  }
  for (float* v : {&in.padHorizontal, &in.padVertical, &in.padLeftTrigger, &in.padRightTrigger, &in.acceleration.x,
                   &in.acceleration.y, &in.acceleration.z})
    *v = r.Finite();
  r.Bits(in.padHeld);
  r.Bits(in.padDown);
  in.anyKeyDown = r.Get<uint8_t>() != 0;
}

}  // namespace

// ---- profile snapshots and digests ----

ProfileSnapshot SnapshotOf(const Preferences& prefs) {
  ProfileSnapshot out;
  // Entries keep the order of Keys(), which has to be ascending: GetSnapshot refuses a record with
  // any other order.
  for (const std::string& key : prefs.Keys()) {
    ProfileEntry e;
    e.key = key;
    e.kind = prefs.KindOf(key);
    // Only the field that fits the kind is filled. The others keep their defaults, so the
    // member-by-member == of ProfileEntry isn't misled by them.
    if (e.kind == Preferences::Kind::Int) e.i = prefs.GetInt(key);
    if (e.kind == Preferences::Kind::Float) e.f = prefs.GetFloat(key);
    if (e.kind == Preferences::Kind::Text) e.text = prefs.GetText(key);
    out.push_back(std::move(e));
  }
  return out;
}

// Overwrites or adds keys but removes none: a key that prefs holds and the snapshot lacks stays as
// it was.
void Restore(const ProfileSnapshot& snapshot, Preferences& prefs) {
  for (const auto& e : snapshot) {
    if (e.kind == Preferences::Kind::Int) prefs.SetInt(e.key, e.i);
    if (e.kind == Preferences::Kind::Float) prefs.SetFloat(e.key, e.f);
    if (e.kind == Preferences::Kind::Text) prefs.SetText(e.key, e.text);
  }
}

namespace {
std::string Shown(const ProfileEntry* e) {
  if (!e) return "absent";
  switch (e->kind) {
    case Preferences::Kind::Int: return std::to_string(e->i);
    case Preferences::Kind::Float: return std::to_string(e->f);
    case Preferences::Kind::Text: return "\"" + e->text + "\"";
    case Preferences::Kind::None: break;
  }
  return "none";
}
}  // namespace

// Walks both sorted lists side by side and stops at the first key that is missing on one side or
// differs in kind or value. For keys a, c against a, b, c the first pair matches, then b sorts
// before c, so the answer is "b: absent vs" its value.
std::string FirstDifference(const ProfileSnapshot& a, const ProfileSnapshot& b) {
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    const ProfileEntry* x = i < a.size() ? &a[i] : nullptr;
    const ProfileEntry* y = j < b.size() ? &b[j] : nullptr;
    if (x && y && x->key == y->key) {
      if (!(*x == *y)) return x->key + ": " + Shown(x) + " vs " + Shown(y);
      ++i, ++j;
    } else if (x && (!y || x->key < y->key)) {
      return x->key + ": " + Shown(x) + " vs absent";
    } else {
      return y->key + ": absent vs " + Shown(y);
    }
  }
  return "";
}

// Objects are mixed in the order the scene lists them, so the same objects in another order give
// another digest. Inactive ones are left out.
uint64_t SceneDigest(Scene& scene) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  auto mix = [&h](const void* p, size_t n) {
    auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  for (const auto& owned : scene.objects()) {
    Object* o = owned.get();
    if (!o || !o->activeInHierarchy()) continue;
    mix(o->name().data(), o->name().size());
    Vec3 p = o->transform().position();
    for (float v : {p.x, p.y, p.z}) {
      // Rounding hides tiny drift: 1.231 and 1.234 both become 123, though 1.234 and 1.236 fall on
      // either side of a step. A value that isn't finite has no defined rounding, so it gets one
      // fixed marker.
      int64_t cm = std::isfinite(v) ? int64_t(std::llround(double(v) * 100.0)) : INT64_MIN;
      mix(&cm, sizeof cm);
    }
  }
  return h;
}

// ---- writing ----

std::unique_ptr<ReplayWriter> ReplayWriter::Create(const std::string& path, std::string* error) {
  // The constructor is private, which rules out std::make_unique.
  std::unique_ptr<ReplayWriter> w(new ReplayWriter);
  w->file_ = std::fopen(path.c_str(), "wb");
  if (!w->file_) {
    if (error) *error = std::string("cannot write ") + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return w;
}

void ReplayWriter::Begin(const ReplayStart& start) {
  std::string out(kMagic, kMagicLength);
  Put(out, start.seed);
  Put(out, start.wallClockUnixMs);
  Put(out, start.wallClockAtReal);
  PutText(out, start.scene);
  PutText(out, start.adSettings);
  Put<uint8_t>(out, start.headless);
  PutSnapshot(out, start.profile);
  Write(out);
  // Flushed at once, so a run that dies before its first frame still leaves a header, which
  // ParseReplay accepts as a record with no frames.
  std::fflush(file_);
}

// Closing without Finish leaves no end block; the parsed record then has an empty `end`.
ReplayWriter::~ReplayWriter() {
  if (file_) std::fclose(file_);
}

void ReplayWriter::Write(const std::string& bytes) {
  if (file_) std::fwrite(bytes.data(), 1, bytes.size(), file_);
}

void ReplayWriter::AddFrame(const ReplayFrame& f) {
  // Frames past the limit are dropped uncounted, so the count in the end block still equals the
  // frames in the file. After Finish this does nothing.
  if (!file_ || frames_ >= kReplayMaxFrames) return;
  std::string out;
  uint8_t flags = 0;
  // The first frame has nothing to differ from, so it stores everything, and ParseReplay insists
  // on that.
  bool first = frames_ == 0;
  if (first || !SameInput(f.input, last_.input)) flags |= kInputChanged;
  if (first || f.dt != last_.dt) flags |= kTimeChanged;
  // An exact comparison is meant, since the parser rebuilds the time with the same sum. After 2.0
  // with a length of 0.5, a time of 2.5 is left out and 3.0 is stored.
  if (first || f.realSeconds != last_.realSeconds + f.dt) flags |= kRealTimeJumped;
  if (first || f.screenWidth != last_.screenWidth || f.screenHeight != last_.screenHeight) flags |= kScreenChanged;
  Put(out, flags);
  if (flags & kTimeChanged) Put(out, f.dt);
  if (flags & kRealTimeJumped) Put(out, f.realSeconds);
  if (flags & kScreenChanged) {
    Put<int32_t>(out, f.screenWidth);
    Put<int32_t>(out, f.screenHeight);
  }
  if (flags & kInputChanged) PutInput(out, f.input);
  Write(out);
  last_ = f;
  ++frames_;
  // A crash should leave the frames up to about a second before it.
  if (f.realSeconds - lastFlush_ >= 1.0 || f.realSeconds < lastFlush_) {
    // Time that ran backwards flushes too; otherwise nothing would be flushed until the clock had
    // passed the old mark again.
    std::fflush(file_);
    lastFlush_ = f.realSeconds;
  }
}

void ReplayWriter::Finish(const ReplayEnd& end) {
  if (!file_) return;
  std::string out;
  Put<uint8_t>(out, kEndOfFrames);
  Put(out, frames_);
  PutText(out, end.scene);
  PutSnapshot(out, end.profile);
  Put(out, end.digest);
  Write(out);
  std::fclose(file_);
  // Marks the record as closed: later AddFrame and Finish calls return early, and the destructor
  // doesn't close the file twice.
  file_ = nullptr;
}

// ---- reading ----

std::optional<ReplayRecord> ParseReplay(const std::string& bytes, std::string* error) {
  auto fail = [&](const std::string& what) -> std::optional<ReplayRecord> {
    if (error) *error = what;
    return std::nullopt;
  };
  // Input shorter than the magic, empty input included, compares unequal and is refused here.
  if (bytes.compare(0, kMagicLength, kMagic) != 0) return fail("not a drive record (no \"DRIVE-REPLAY 1\" line)");
  Reader r(bytes);
  char magic[kMagicLength];
  // Read again just to move the reader past it, so that positions in error messages count from the
  // start of the record.
  r.Raw(magic, kMagicLength);
  ReplayRecord rec;
  rec.start.seed = r.Get<uint64_t>();
  rec.start.wallClockUnixMs = r.Get<int64_t>();
  rec.start.wallClockAtReal = r.Get<double>();
  if (!std::isfinite(rec.start.wallClockAtReal)) r.Fail("a start time that is not finite");
  rec.start.scene = r.Text(256);
  rec.start.adSettings = r.Text(kReplayMaxText);
  rec.start.headless = r.Get<uint8_t>() != 0;
  rec.start.profile = GetSnapshot(r);
  // Lives outside the loop on purpose: whatever a frame leaves out keeps its value from the frame
  // before.
  ReplayFrame f;
  // Bytes that stop right between two frames end the loop without an error, and `end` stays empty.
  while (r.ok() && !r.atEnd()) {
    uint8_t flags = r.Get<uint8_t>();
    if (flags == kEndOfFrames) {
      ReplayEnd end;
      end.frames = r.Get<uint64_t>();
      end.scene = r.Text(256);
      end.profile = GetSnapshot(r);
      end.digest = r.Get<uint64_t>();
      if (r.ok() && end.frames != rec.frames.size()) r.Fail("an end block counting " + std::to_string(end.frames) + " frames");
      if (r.ok() && !r.atEnd()) r.Fail("bytes after the end block");
      rec.end = std::move(end);
      break;
    }
    // An unknown bit could mean extra fields of unknown length, after which nothing could be read
    // in step.
    if (flags & ~uint8_t(kInputChanged | kTimeChanged | kRealTimeJumped | kScreenChanged))
      return r.Fail("a frame with unknown flags"), fail(r.error());
    if (rec.frames.empty() && flags != (kInputChanged | kTimeChanged | kRealTimeJumped | kScreenChanged))
      return r.Fail("a first frame that does not say everything"), fail(r.error());
    if (rec.frames.size() >= kReplayMaxFrames) return r.Fail("more than a day of frames"), fail(r.error());
    double real = f.realSeconds;
    if (flags & kTimeChanged) f.dt = r.Get<double>();
    if (!std::isfinite(f.dt) || f.dt < 0 || f.dt > 1) r.Fail("a frame length out of 0..1 s");
    f.realSeconds = (flags & kRealTimeJumped) ? r.Get<double>() : real + f.dt;
    if (!std::isfinite(f.realSeconds)) r.Fail("a real time that is not finite");
    if (flags & kScreenChanged) {
      f.screenWidth = r.Get<int32_t>();
      f.screenHeight = r.Get<int32_t>();
      if (f.screenWidth < 1 || f.screenHeight < 1 || f.screenWidth > 16384 || f.screenHeight > 16384)
        r.Fail("a screen size out of 1..16384");
    }
    if (flags & kInputChanged) GetInput(r, f.input);
    // A run that was killed leaves its last frame half written: what came before still plays.
    if (r.truncated() && !rec.frames.empty()) return rec;
    // The copy leaves f as the base for the next frame. A frame that failed isn't kept, and the
    // loop then ends.
    if (r.ok()) rec.frames.push_back(f);
  }
  if (!r.ok()) return fail(r.error());
  return rec;
}

std::optional<ReplayRecord> ReadReplayFile(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& what) -> std::optional<ReplayRecord> {
    if (error) *error = what;
    return std::nullopt;
  };
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail("cannot read " + path + ": " + std::strerror(errno));
  // Tested before opening, because opening a named pipe would wait for someone to write to it.
  if (!S_ISREG(st.st_mode)) return fail(path + " is not a regular file");
  // A day of frames that all change everything stays well below this.
  constexpr size_t kMaxBytes = size_t(1) << 30;
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot read " + path);
  std::string bytes;
  char buf[1 << 16];
  // The last block is usually short: read() then fails, but gcount() still tells what arrived. A
  // file of 70000 bytes comes as 65536 and then 4464.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    bytes.append(buf, size_t(in.gcount()));
    if (bytes.size() > kMaxBytes) return fail(path + " is larger than a record can be (1 GiB)");
  }
  // The loop also ends in a failed read at a normal end of file; bad() singles out a real read
  // error.
  if (in.bad()) return fail("cannot read " + path);
  std::string why;
  auto rec = ParseReplay(bytes, &why);
  if (!rec) return fail(path + ": " + why);
  return rec;
}

// ---- the backends ----

void RecordingBackend::PollInput(Engine& e) {
  // Has to come first, as it fills the input that is copied below.
  inner_->PollInput(e);
  frame_.realSeconds = inner_->RealSeconds();
  frame_.input = e.input();
}

void RecordingBackend::Present(Engine& e) {
  inner_->Present(e);
  // Completes the frame PollInput began, so the two must alternate: a second Present without a
  // poll would record the same input and time again.
  frame_.dt = e.clock().frameSeconds;
  frame_.screenWidth = Screen::width();
  frame_.screenHeight = Screen::height();
  writer_.AddFrame(frame_);
}

void ReplayBackend::PollInput(Engine& e) {
  inner_->PollInput(e);  // window events (a close) still count
  if (!frame_) return;
  // Written after the inner poll, so the record's input replaces the live one. The frame isn't
  // owned: whoever calls SetFrame must keep it alive until another is set.
  e.input() = frame_->input;
  Screen::SetSize(frame_->screenWidth, frame_->screenHeight);
}

}  // namespace engine
