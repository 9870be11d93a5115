#pragma once
// Preferences kept in one SQLite file per profile, in three parts:
//   - the mirror (PreferencesMirror.h): every read is answered from memory;
//   - the file (SqlitePreferencesFile.h): finding, checking and recovering the file, and loading
//     it into the mirror;
//   - the writer (SqlitePreferencesWriter.h): a thread that saves each frame's changes.
//
// A write updates the mirror and marks the key; Commit() (end of every frame) hands the marked
// keys' values to the writer, which saves them in one transaction, so the frame never waits on
// the disk. A frame's writes count as saved once their transaction commits: a killed process
// loses at most the frames not yet committed and never leaves a damaged file. While the writer
// is still busy with an earlier frame, later frames' writes wait and go together in its next
// transaction. When writing fails (disk full) the game goes on with the mirror; the store logs
// once per failure streak and now and then tries to write the whole mirror back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Preferences.h"
#include "engine/core/PreferencesMirror.h"
#include "engine/core/SqlitePreferencesFile.h"
#include "engine/core/SqlitePreferencesWriter.h"

namespace engine {

class SqlitePreferences : public Preferences {
 public:
  // PATH of the profile file, or ":memory:" for a store that lives in memory as long as the
  // object. ProfileAccess::Read never creates, moves or writes anything (see
  // SqlitePreferencesFile.h); its writes stay in the mirror.
  explicit SqlitePreferences(std::string path, ProfileAccess access = ProfileAccess::Play);
  // Saves what is still unsaved, then stops the writer.
  ~SqlitePreferences() override;
  SqlitePreferences(const SqlitePreferences&) = delete;
  SqlitePreferences& operator=(const SqlitePreferences&) = delete;

  // $XDG_DATA_HOME/drive/profile.db, else $HOME/.local/share/drive/profile.db; makes the drive
  // folder when asked (never a missing home or data folder).
  static std::string DefaultPath(bool makeFolder = true) { return DefaultProfilePath(makeFolder); }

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
  // False when the profile could not be opened (or read) at all: the mirror is all there is.
  bool opened() const { return open_.loaded || memory_; }
  // Why it could not be opened; empty when it was.
  std::string openError() const { return opened() ? std::string() : open_.error; }
  // Opened for reading only: its values are there, and nothing will be saved.
  bool readOnly() const { return open_.readOnly; }
  // True while writes do not reach the file: not opened, read-only, or from a failure until a
  // write-back succeeds.
  bool writesFailing() const { return writer_ ? writer_->failing() : !memory_; }
  // Where a damaged file was moved at open; empty when nothing was moved.
  const std::string& movedAsidePath() const { return open_.movedAside; }

  // Commits between two attempts to write the mirror back after a failure (about a second).
  static constexpr int kRetryEveryCommits = 50;

 private:
  using Batch = SqlitePreferencesWriter::Batch;
  template <class T>
  void Set(const std::string& key, T v);
  static void Add(Batch& out, const PreferencesMirror::Item& item);
  void TakeDirty(Batch& out);
  void TakeWholeMirror(Batch& out);

  std::string path_;
  bool memory_ = false;
  ProfileFileOpen open_;
  PreferencesMirror mirror_;
  Batch outgoing_;
  uint64_t frames_ = 0;
  int commitsSinceFailure_ = 0;
  std::unique_ptr<SqlitePreferencesWriter> writer_;  // null when nothing is saved
};

}  // namespace engine
