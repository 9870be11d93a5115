/*
 * Saves batches of changed values to the prefs table on a thread of its own. The main thread swaps
 * a filled batch into slot_ under mutex_ and signals wake_; Main swaps it out, frees the slot and
 * saves with the lock released, so one batch can wait while another is written. idle_ tells
 * waiting callers that the slot was emptied or a save ended. From the thread's start until the
 * destructor has joined it, only that thread uses db_ and the prepared statements.
 */
#include "engine/core/SqlitePreferencesWriter.h"

#include <pthread.h>
#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <utility>

#include "engine/core/Log.h"

namespace engine {

// The database belongs to this object even when Prepare fails: no thread starts then, and the
// destructor still closes it.
SqlitePreferencesWriter::SqlitePreferencesWriter(sqlite3* db, std::string path) : path_(std::move(path)), db_(db) {
  ready_ = Prepare();
  if (!ready_) {
    why_ = sqlite3_errmsg(db_);
    return;
  }
  thread_ = std::thread([this] { Main(); });
}

SqlitePreferencesWriter::~SqlitePreferencesWriter() {
  if (thread_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      // Set under the mutex, or the thread could test its condition, miss the notify and sleep for
      // good.
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  Close();
}

bool SqlitePreferencesWriter::Prepare() {
  // Prepared once. Keys and values are always parameters.
  std::string many = "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?, ?, ?)";
  for (int i = 1; i < kRowsPerStatement; ++i) many += ", (?, ?, ?)";
  const std::pair<sqlite3_stmt**, const char*> statements[] = {
      {&upsert_, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?, ?, ?)"},
      {&upsertMany_, many.c_str()},
      {&begin_, "BEGIN"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
  };
  // A failure leaves the later pointers null, which Close can finalize harmlessly.
  for (auto& [stmt, sql] : statements)
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) != SQLITE_OK) return false;
  return true;
}

void SqlitePreferencesWriter::Close() {
  for (sqlite3_stmt** s : {&upsert_, &upsertMany_, &begin_, &commit_, &rollback_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

// ---- main thread -----------------------------------------------------------------------------

void SqlitePreferencesWriter::Hand(Batch& batch) {
  {
    std::lock_guard lock(mutex_);
    // The slot must be free, or the waiting batch would go back to the caller unsaved. The caller
    // gets the emptied vectors Main left there, but with old frames and writeBack, which Clear
    // does not reset.
    std::swap(slot_, batch);
    slotFull_.store(true, std::memory_order_release);
  }
  wake_.notify_one();
}

void SqlitePreferencesWriter::Drain(const std::function<bool(Batch&, bool writerBusy)>& next) {
  if (!thread_.joinable()) return;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!slotFull_.load(std::memory_order_relaxed)) {
      // next runs with mutex_ held, so it must not call Hand, WaitIdle or savedFrames.
      if (next(outgoing_, busy_)) {
        std::swap(slot_, outgoing_);
        slotFull_.store(true, std::memory_order_release);
        wake_.notify_one();
        continue;
      }
      // While a save is running, wait and ask next again afterwards: the outcome may have changed
      // failing().
      if (!busy_) break;
    }
    idle_.wait(lock);
  }
}

void SqlitePreferencesWriter::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return !slotFull_.load(std::memory_order_relaxed) && !busy_; });
}

uint64_t SqlitePreferencesWriter::savedFrames(bool* idle) {
  std::lock_guard lock(mutex_);
  *idle = !slotFull_.load(std::memory_order_relaxed) && !busy_;
  return savedFrames_;
}

// ---- the thread ------------------------------------------------------------------------------

void SqlitePreferencesWriter::Main() {
  pthread_setname_np(pthread_self(), "prefs-writer");  // so a profiler or debugger tells it apart
  Batch work;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return slotFull_.load(std::memory_order_relaxed) || stop_; });
    // The slot is tested before stop_ counts, so a batch handed over before the stop is still
    // saved.
    if (!slotFull_.load(std::memory_order_relaxed)) return;  // stopped with nothing left
    std::swap(work, slot_);
    slotFull_.store(false, std::memory_order_release);
    busy_ = true;
    lock.unlock();
    idle_.notify_all();  // a Drain may hand on the next batch while this one is saved
    bool saved = Save(work);
    uint64_t frames = work.frames;
    work.Clear();
    lock.lock();
    // If frame 10's batch fails, a plain batch for 11 is refused, and the count moves again only
    // when a write-back succeeds.
    if (saved) savedFrames_ = std::max(savedFrames_, frames);
    busy_ = false;
    idle_.notify_all();
  }
}

namespace {

bool Step(sqlite3_stmt* s) {
  int rc = sqlite3_step(s);
  sqlite3_reset(s);
  return rc == SQLITE_DONE;
}

void BindRow(sqlite3_stmt* s, int first, const SqlitePreferencesWriter::Write& w,
             const SqlitePreferencesWriter::Batch& batch) {
  const std::string& key = *w.key;
  sqlite3_bind_text(s, first, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  sqlite3_bind_int(s, first + 1, w.kind);
  if (w.kind == SqlitePreferencesWriter::kStoredInt) {
    sqlite3_bind_int(s, first + 2, std::bit_cast<int32_t>(w.bits));
  } else if (w.kind == SqlitePreferencesWriter::kStoredFloat) {
    // SQLite stores a NaN as NULL here, which LoadRow turns back into a NaN.
    sqlite3_bind_double(s, first + 2, std::bit_cast<float>(w.bits));
  } else {
    const std::string& text = batch.texts[w.bits];
    sqlite3_bind_text(s, first + 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }
}

}  // namespace

bool SqlitePreferencesWriter::Save(const Batch& batch) {
  // While failing, the mirror is the truth; the next write-back carries every change.
  if (failing() && !batch.writeBack) return false;
  if (!Step(begin_)) {
    WriteFailed("starting a save");
    return false;
  }
  if (!WriteRows(batch)) {
    WriteFailed("saving " + std::to_string(batch.writes.size()) + " values");
    return false;
  }
  // SQLite's automatic checkpoint runs inside this commit: here, on the writer, not in a frame.
  if (!Step(commit_)) {
    WriteFailed("committing");
    return false;
  }
  if (batch.writeBack && failing()) {
    failing_.store(false, std::memory_order_release);
    Log::Info("Profile " + path_ + ": saving works again; every value is stored");
  }
  return true;
}

bool SqlitePreferencesWriter::WriteRows(const Batch& batch) {
  // Several rows a statement: a batch holds each key once, and SQLite's cost is mostly per step.
  // Every parameter is bound afresh before each step, so texts bound earlier are never read again.
  const std::vector<Write>& writes = batch.writes;
  size_t i = 0;
  // With 35 writes, two steps store 32 rows and the loop below stores 3. Parameters count from 1,
  // so row r = 1 starts at 4.
  for (; i + kRowsPerStatement <= writes.size(); i += kRowsPerStatement) {
    for (int r = 0; r < kRowsPerStatement; ++r) BindRow(upsertMany_, 3 * r + 1, writes[i + size_t(r)], batch);
    if (!Step(upsertMany_)) return false;
  }
  for (; i < writes.size(); ++i) {
    BindRow(upsert_, 1, writes[i], batch);
    if (!Step(upsert_)) return false;
  }
  return true;
}

void SqlitePreferencesWriter::WriteFailed(const std::string& what) {
  // Read before the rollback, which would replace the message.
  std::string reason = sqlite3_errmsg(db_);
  // SQLite may already have rolled back by itself, or BEGIN may have failed; then no transaction
  // is open.
  if (!sqlite3_get_autocommit(db_)) Step(rollback_);
  // Only the first failure is logged; repeats stay silent until a write-back clears the flag.
  if (failing_.exchange(true, std::memory_order_acq_rel)) return;
  Log::Error("Profile " + path_ + ": " + what + " failed (" + reason + "); playing on with unsaved changes");
}

}  // namespace engine
