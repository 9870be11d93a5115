#pragma once
// The thread that saves a profile's changes: it takes a batch of values handed over at the end of
// a frame and writes them in one transaction with multi-row statements; SQLite's WAL checkpoints
// run in those commits, on this thread, never in a frame. One batch waits in a slot while the
// writer saves the one before; a frame that finds the slot full keeps its changes for the next.
// When a save fails (disk full), the writer reports failing until a write-back of the whole
// mirror succeeds.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqlitePreferencesWriter {
 public:
  // Stored kind codes; the value column keeps its own SQLite type beside them.
  static constexpr int kStoredInt = 1;
  static constexpr int kStoredFloat = 2;
  static constexpr int kStoredText = 3;
  static constexpr int kRowsPerStatement = 16;

  // One value to save, small so that handing a frame over costs little: an integer's or a
  // float's bits in place, a text by its place in the batch's texts.
  struct Write {
    const std::string* key;  // the mirror's own key: keys are never removed
    uint32_t bits;           // the integer or float; for a text, its index in Batch::texts
    int kind;
  };
  struct Batch {
    std::vector<Write> writes;
    std::vector<std::string> texts;
    uint64_t frames = 0;     // the frames whose writes are all in here or saved before
    bool writeBack = false;  // the whole mirror, after a failure
    void Clear() {
      writes.clear();
      texts.clear();
    }
  };

  // Takes db (open for writing, holding the profile table) and starts the thread. False from
  // ready() when the statements could not be prepared; why() says why.
  SqlitePreferencesWriter(sqlite3* db, std::string path);
  // Saves the batch in the slot, then stops and closes the database.
  ~SqlitePreferencesWriter();
  SqlitePreferencesWriter(const SqlitePreferencesWriter&) = delete;
  SqlitePreferencesWriter& operator=(const SqlitePreferencesWriter&) = delete;

  bool ready() const { return ready_; }
  const std::string& why() const { return why_; }

  // Main thread. True when the slot is free for a batch.
  bool slotFree() const { return !slotFull_.load(std::memory_order_acquire); }
  // Swaps batch into the free slot and wakes the thread.
  void Hand(Batch& batch);
  // Fills batches from next (false: nothing more to hand) into the slot as it frees, until next
  // has nothing and the thread is idle.
  void Drain(const std::function<bool(Batch&, bool writerBusy)>& next);
  void WaitIdle();
  bool failing() const { return failing_.load(std::memory_order_acquire); }
  // The frames count of the newest batch saved; idle with nothing marked means all are.
  uint64_t savedFrames(bool* idle);

 private:
  void Main();
  bool Prepare();
  bool Save(const Batch& batch);
  bool WriteRows(const Batch& batch);
  void WriteFailed(const std::string& what);
  void Close();

  std::string path_;
  sqlite3* db_;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* upsertMany_ = nullptr;  // kRowsPerStatement rows
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  bool ready_ = false;
  std::string why_;

  std::mutex mutex_;
  std::condition_variable wake_;  // the thread waits for a batch or the stop
  std::condition_variable idle_;  // callers wait for the thread to take or finish a batch
  Batch slot_;
  Batch outgoing_;                     // Drain's batch being filled (main thread)
  std::atomic<bool> slotFull_{false};  // written under mutex_, peeked at without it
  bool busy_ = false;
  bool stop_ = false;
  uint64_t savedFrames_ = 0;
  std::atomic<bool> failing_{false};
  std::thread thread_;
};

}  // namespace engine
