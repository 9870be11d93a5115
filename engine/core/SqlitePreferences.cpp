/*
 * Answers reads from an in-memory mirror and passes changes to a writer in batches. Setters update
 * the mirror and mark keys, Commit hands the marked values on once the writer's slot is free, and
 * Flush drains what is left. Without a writer the mirror still works, but nothing reaches a file.
 */
#include "engine/core/SqlitePreferences.h"

#include <algorithm>
#include <bit>

#include "engine/core/Log.h"

namespace engine {

using W = SqlitePreferencesWriter;

SqlitePreferences::SqlitePreferences(std::string path, ProfileAccess access) : path_(std::move(path)) {
  if (path_ == ":memory:") {
    memory_ = true;  // the mirror is the whole store
    return;
  }
  open_ = OpenProfileFile(path_, access, mirror_);
  if (!open_.db) return;
  writer_ = std::make_unique<SqlitePreferencesWriter>(open_.db, path_);
  open_.db = nullptr;  // the writer's now
  // Dropping the writer makes writesFailing() true from here on, while the loaded values stay
  // readable.
  if (!writer_->ready()) {
    Log::Error("Profile " + path_ + " could not be prepared for saving (" + writer_->why() + "); playing on without saving");
    writer_.reset();
  }
}

SqlitePreferences::~SqlitePreferences() {
  if (writer_) Flush();
}

// ---- reads and writes: main thread -----------------------------------------------------------

bool SqlitePreferences::Contains(const std::string& key) const { return mirror_.Find(key) != nullptr; }

Preferences::Kind SqlitePreferences::KindOf(const std::string& key) const {
  const PreferencesMirror::Entry* e = mirror_.Find(key);
  if (!e) return Kind::None;
  // The cases follow the order of the variant's alternatives, as do those in Add.
  switch (e->value.index()) {
    case 0: return Kind::Int;
    case 1: return Kind::Float;
    default: return Kind::Text;
  }
}

// A key of another kind reads as 0, just like a missing one; nothing is converted.
int32_t SqlitePreferences::GetInt(const std::string& key) const {
  const PreferencesMirror::Entry* e = mirror_.Find(key);
  const auto* v = e ? std::get_if<int32_t>(&e->value) : nullptr;
  return v ? *v : 0;
}

float SqlitePreferences::GetFloat(const std::string& key) const {
  const PreferencesMirror::Entry* e = mirror_.Find(key);
  const auto* v = e ? std::get_if<float>(&e->value) : nullptr;
  return v ? *v : 0.0f;
}

std::string SqlitePreferences::GetText(const std::string& key) const {
  const PreferencesMirror::Entry* e = mirror_.Find(key);
  const auto* v = e ? std::get_if<std::string>(&e->value) : nullptr;
  return v ? *v : std::string();
}

std::vector<std::string> SqlitePreferences::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(mirror_.size());
  for (const auto& item : mirror_.map()) keys.push_back(item.first);
  std::sort(keys.begin(), keys.end());
  return keys;
}

void SqlitePreferences::SetInt(const std::string& key, int32_t v) { Set(key, v); }
void SqlitePreferences::SetFloat(const std::string& key, float v) { Set(key, v); }
void SqlitePreferences::SetText(const std::string& key, const std::string& v) { Set(key, v); }

template <class T>
void SqlitePreferences::Set(const std::string& key, T v) {
  PreferencesMirror::Item* changed = mirror_.Set(key, std::move(v));
  // A key written many times in a frame is saved once, with its last value.
  if (changed && writer_) mirror_.Mark(*changed);
}

// Numbers travel as their raw 32 bits, so a float keeps its exact value. The key goes in as the
// address of the mirror's own string, so that entry must stay in place while the batch is in use.
void SqlitePreferences::Add(Batch& out, const PreferencesMirror::Item& item) {
  const PreferencesMirror::Value& v = item.second.value;
  switch (v.index()) {
    case 0: out.writes.push_back({&item.first, std::bit_cast<uint32_t>(std::get<0>(v)), W::kStoredInt}); break;
    case 1: out.writes.push_back({&item.first, std::bit_cast<uint32_t>(std::get<1>(v)), W::kStoredFloat}); break;
    default:
      // The number here is the text's index in out.texts, read before the append: the first text
      // gets 0, the second 1.
      out.writes.push_back({&item.first, static_cast<uint32_t>(out.texts.size()), W::kStoredText});
      out.texts.push_back(std::get<2>(v));
  }
}

void SqlitePreferences::TakeDirty(Batch& out) {
  out.Clear();
  out.writes.reserve(mirror_.dirtyCount());
  mirror_.TakeDirty([&](const PreferencesMirror::Item& item) { Add(out, item); });
  // Covers each commit so far, including those that were skipped while the writer was busy.
  out.frames = frames_;
  out.writeBack = false;
}

void SqlitePreferences::TakeWholeMirror(Batch& out) {
  // The frames that failed are unknown by now, so the whole mirror goes back; a profile is small.
  out.Clear();
  out.writes.reserve(mirror_.size());
  mirror_.TakeAll([&](const PreferencesMirror::Item& item) { Add(out, item); });
  out.frames = frames_;
  out.writeBack = true;
}

void SqlitePreferences::Commit() {
  // Counted before any early return, so frames() advances even when nothing is saved.
  ++frames_;
  if (!writer_) return;
  // The writer is still on an earlier frame: this frame's writes stay marked and go with the next.
  if (!writer_->slotFree()) return;
  if (writer_->failing()) {
    // While writing fails, 49 commits with a free slot pass without an attempt and the 50th sends
    // the whole mirror.
    if (++commitsSinceFailure_ < kRetryEveryCommits) return;
    commitsSinceFailure_ = 0;
    TakeWholeMirror(outgoing_);
  } else {
    commitsSinceFailure_ = 0;
    if (!mirror_.anyDirty()) return;
    TakeDirty(outgoing_);
  }
  writer_->Hand(outgoing_);
}

// Without a writer, only an in-memory store reports success.
bool SqlitePreferences::Flush() {
  if (!writer_) return !writesFailing();
  bool triedWriteBack = false;
  writer_->Drain([&](Batch& out, bool writerBusy) {
    if (writer_->failing()) {
      // One write-back per flush, and only once the writer is no longer busy, so a lasting failure
      // cannot keep the drain going.
      if (writerBusy || triedWriteBack) return false;
      triedWriteBack = true;
      TakeWholeMirror(out);
      return true;
    }
    if (!mirror_.anyDirty()) return false;
    TakeDirty(out);
    return true;
  });
  return !writer_->failing();
}

void SqlitePreferences::WaitIdle() {
  if (writer_) writer_->WaitIdle();
}

uint64_t SqlitePreferences::savedFrames() {
  if (!writer_) return writesFailing() ? 0 : frames_;
  bool idle = false;
  uint64_t saved = writer_->savedFrames(&idle);
  // Commits without changes are never handed over, so the writer's count can lag: if it saved up
  // to frame 10 and frames 11 and 12 changed nothing, the answer is 12.
  if (idle && !mirror_.anyDirty() && !writer_->failing()) return frames_;
  return saved;
}

}  // namespace engine
