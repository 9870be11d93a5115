#pragma once
// Preferences kept in one SQLite file per profile.
//
// Reads are answered by an in-memory mirror loaded at open. Every write updates the mirror and
// goes into the database inside the frame's transaction: the first write after a commit opens
// it and Commit() (end of every frame) closes it. The file runs in WAL mode, so a process killed
// at any moment loses at most the frame in progress and never leaves a damaged file.
//
// A file that is not a usable profile (not a database, damaged, another schema) is renamed to
// PATH + ".corrupt-<timestamp>" and a fresh profile starts. When writing fails (disk full,
// read-only file) the game goes on with the mirror; the store logs once per failure streak and
// now and then tries to write the whole mirror back.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/core/Preferences.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class SqlitePreferences : public Preferences {
 public:
  // PATH of the profile file, or ":memory:" for a store that lives as long as the object.
  explicit SqlitePreferences(std::string path);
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

  const std::string& path() const { return path_; }
  // False when the profile could not be opened at all: the mirror is all there is.
  bool hasDatabase() const { return db_ != nullptr; }
  // True while writes do not reach the file (from the first failure until a write-back succeeds).
  bool writesFailing() const { return failing_; }
  // Where a damaged file was moved at open; empty when nothing was moved.
  const std::string& movedAsidePath() const { return movedAside_; }

  // Commits between two attempts to write the mirror back after a failure (about a second).
  static constexpr int kRetryEveryCommits = 50;

 private:
  using Value = std::variant<int32_t, float, std::string>;
  enum class OpenResult { Ok, Damaged, Failed };

  OpenResult OpenDatabase(std::string& why);
  OpenResult CheckAndLoad(std::string& why);
  bool MoveAside();
  void CloseDatabase();
  bool Exec(const char* sql);
  template <class T>
  void Set(const std::string& key, T v);
  bool WriteRow(const std::string& key, const Value& v);
  bool BeginIfNeeded();
  void WriteFailed(const std::string& what);
  void TryWriteBack();

  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* begin_ = nullptr;
  sqlite3_stmt* commit_ = nullptr;
  sqlite3_stmt* rollback_ = nullptr;
  std::unordered_map<std::string, Value> mirror_;
  bool inTransaction_ = false;
  bool failing_ = false;
  int commitsSinceFailure_ = 0;
  std::string movedAside_;
};

}  // namespace engine
