#pragma once
// Preferences kept in one SQLite file per profile.
//
// Reads are answered by an in-memory mirror loaded at open. A write updates the mirror and marks
// the key; Commit() (end of every frame) hands the marked keys' values to a writer thread, which
// saves them in one transaction and runs SQLite's WAL checkpoints, so the frame never waits on the
// disk. A frame's writes count as saved once their transaction commits: a killed process loses
// at most the frames not yet committed and never leaves a damaged file. While the writer is still
// busy with an earlier frame, later frames' writes wait and go together in its next transaction.
//
// Only a file SQLite itself finds damaged (it cannot be opened as a database, `PRAGMA
// quick_check` fails) or that is not a profile of this game is renamed to PATH + ".corrupt-<time>"
// and a fresh profile starts; that happens under a lock on PATH + ".lock" and only to the very
// file found damaged, so a healthy profile another process has just made is never moved. A row
// that cannot be read is skipped with an error line naming its key; every other value stays.
// A profile that can only be read (a read-only file or folder) is loaded and nothing is saved.
// When writing fails (disk full) the game goes on with the mirror; the store logs once per
// failure streak and now and then tries to write the whole mirror back.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <memory>
#include <thread>
#include <variant>
#include <vector>

#include "engine/core/Preferences.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqlitePreferences : public Preferences {
 public:
  // PATH of the profile file, or ":memory:" for a store that lives in memory as long as the object.
  explicit SqlitePreferences(std::string path);
  // Saves what is still unsaved, then stops the writer.
  ~SqlitePreferences() override;
  SqlitePreferences(const SqlitePreferences&) = delete;
  SqlitePreferences& operator=(const SqlitePreferences&) = delete;

  // $XDG_DATA_HOME/drive/profile.db, else $HOME/.local/share/drive/profile.db; creates the folder.
  static std::string DefaultPath();

  bool Contains(const std::string& key) const override;
  Kind KindOf(const std::string& key) const override;
  int32_t GetInt(const std::string& key) const override;
  float GetFloat(const std::string& key) const override;
  std::string GetText(const std::string& key) const override;
  void SetInt(const std::string& key, int32_t v) override;
  void SetFloat(const std::string& key, float v) override;
  void SetText(const std::string& key, const std::string& v) override;
  std::vector<std::string> Keys() const override;
  void Commit() override;
  bool Flush() override;

  // Waits until the writer has finished what was handed to it; hands nothing new on.
  void WaitIdle();
  // Frames so far (Commit calls), and how many of them have all their writes saved.
  uint64_t frames() const { return frames_; }
  uint64_t savedFrames();

  const std::string& path() const { return path_; }
  // False when the profile could not be opened at all: the mirror is all there is.
  bool opened() const { return openError_.empty(); }
  // Why it could not be opened; empty when it was.
  const std::string& openError() const { return openError_; }
  // Opened for reading only: its values are there, and nothing will be saved.
  bool readOnly() const { return readOnly_; }
  // True while writes do not reach the file: not opened, read-only, or from a failure until a
  // write-back succeeds.
  bool writesFailing() const { return failing_.load(std::memory_order_acquire); }
  // Where a damaged file was moved at open; empty when nothing was moved.
  const std::string& movedAsidePath() const { return movedAside_; }

  // Commits between two attempts to write the mirror back after a failure (about a second).
  static constexpr int kRetryEveryCommits = 50;

 private:
  using Value = std::variant<int32_t, float, std::string>;
  // The mirror: keys are never removed, so entries live in fixed chunks and keep their address
  // (the writer reads a batch's keys in place); an open-addressing index of 64-bit slots (part
  // of the hash beside the entry number) finds them with about one cache miss.
  struct Entry {
    std::string key;
    Value value;
    bool dirty = false;  // changed since last handed to the writer
  };
  class Mirror {
   public:
    Mirror();
    ~Mirror();
    Mirror(const Mirror&) = delete;
    Mirror& operator=(const Mirror&) = delete;
    Entry* Find(const std::string& key) const;
    Entry& Insert(const std::string& key, Value v);  // key must be absent
    Entry& operator[](size_t i) const { return chunks_[i >> kChunkBits][i & (kChunk - 1)]; }
    size_t size() const { return size_; }
    void Clear();

   private:
    static constexpr size_t kChunkBits = 8, kChunk = size_t(1) << kChunkBits;
    void Place(uint64_t hash, size_t index);
    std::vector<std::unique_ptr<Entry[]>> chunks_;
    std::vector<uint64_t> slots_;  // 0: empty; else the hash's high half, then entry number + 1
    size_t size_ = 0;
  };
  // One value to save, small so that handing a frame over costs little: an integer's or a float's
  // bits in place, a text by its place in the batch's texts.
  struct Write {
    const std::string* key;  // the mirror's own key: keys are never removed
    uint32_t bits;           // the integer or float; for a text, its index in Batch::texts
    int kind;                // the stored kind code
  };
  struct Batch {
    std::vector<Write> writes;
    std::vector<std::string> texts;
    uint64_t frames = 0;     // the frames whose writes are all in here or saved before
    bool writeBack = false;  // the whole mirror, after a failure
  };
  struct FileId {
    unsigned long long dev = 0, ino = 0;
    bool valid = false;
    bool operator==(const FileId&) const = default;
  };
  enum class OpenResult { Ok, Damaged, Failed };
  static FileId Identify(const std::string& path);

  void Open();
  OpenResult OpenDatabase(std::string& why);
  OpenResult OpenImmutable(std::string& why);
  OpenResult CheckAndLoad(std::string& why);
  bool CreateTable(std::string& why);
  void LoadRow(sqlite3_stmt* row);
  bool MoveAside();
  void CloseDatabase();
  bool Exec(const char* sql);
  template <class T>
  void Set(const std::string& key, T v);

  // Main thread.
  void TakeDirty(Batch& out);
  static void Add(Batch& out, Entry& e);
  void TakeWholeMirror(Batch& out);
  void Hand(Batch& batch);  // swaps batch into the empty slot and wakes the writer

  // Writer thread.
  void WriterMain();
  bool Save(const Batch& batch);
  static void BindRow(sqlite3_stmt* s, int first, const Write& w, const Batch& batch);
  bool WriteRows(const Batch& batch);
  bool Step(sqlite3_stmt* s);
  void WriteFailed(const std::string& what);

  std::string path_;
  std::string openError_;
  std::string movedAside_;
  bool readOnly_ = false;
  FileId fileId_;  // the file last examined by OpenDatabase

  // Owned by the main thread.
  Mirror mirror_;
  std::vector<Entry*> dirty_;
  Batch outgoing_;
  uint64_t frames_ = 0;
  int commitsSinceFailure_ = 0;

  // Owned by the writer once it runs (by the constructor and destructor around it).
  sqlite3* db_ = nullptr;
  static constexpr int kRowsPerStatement = 16;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* upsertMany_ = nullptr;  // kRowsPerStatement rows
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  int lastError_ = 0;  // the SQLite code of the last failed step at open

  // Shared, under mutex_.
  std::mutex mutex_;
  std::condition_variable wake_;  // the writer waits for a batch or the stop
  std::condition_variable idle_;  // callers wait for the writer to take or finish a batch
  Batch slot_;
  std::atomic<bool> slotFull_{false};  // written under mutex_, peeked at without it
  bool busy_ = false;
  bool stop_ = false;
  uint64_t savedFrames_ = 0;
  std::atomic<bool> failing_{false};  // written by the writer (or before it runs)

  std::thread writer_;
};

}  // namespace engine
