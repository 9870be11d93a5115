// The profile's writer thread under load: frames write and commit without waiting while the
// writer saves, callers wait for it now and then, stores are replaced and torn down with the
// engine. Under ThreadSanitizer (scripts/test --tsan) it checks the hand-over between the threads.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SqlitePreferences.h"

namespace {

using engine::Log;
using engine::LogLevel;
using engine::SqlitePreferences;

// A fresh folder of its own, removed when the test ends.
class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "drive-prefs-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) path_ = buf.data();
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// What another process reading the file sees of one integer key, or -1.
int64_t ReadFromFile(const std::string& path, const std::string& key) {
  sqlite3* db = nullptr;
  int64_t out = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &s, nullptr);
    sqlite3_bind_text(s, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(s) == SQLITE_ROW) out = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return out;
}

TEST(ProfileWriter, FramesPlayOnWhileTheWriterSaves) {
  Log::SetConsole(std::getenv("DRIVE_TEST_LOG") != nullptr);
  Log::ClearCapture();
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string path = folder.path() + "/profile.db";
  constexpr int kFrames = 3000;
  {
    SqlitePreferences p(path);
    uint64_t lastSaved = 0;
    for (int f = 0; f < kFrames; ++f) {
      p.SetInt("frame", f);
      p.SetFloat("km", static_cast<float>(f) * 0.25f);
      p.SetText("note_" + std::to_string(f % 50), std::string(static_cast<size_t>(f % 200), 'x'));
      p.Commit();
      uint64_t saved = p.savedFrames();
      ASSERT_GE(saved, lastSaved) << "saved frames never go back";
      ASSERT_LE(saved, p.frames());
      lastSaved = saved;
      if (f % 500 == 499) {
        ASSERT_TRUE(p.Flush());
        ASSERT_EQ(p.savedFrames(), p.frames());
        ASSERT_EQ(ReadFromFile(path, "frame"), f) << "after Flush the file holds the frame";
      }
      if (f % 700 == 0) p.WaitIdle();
    }
    EXPECT_EQ(p.GetInt("frame"), kFrames - 1) << "the mirror answers at once";
  }
  EXPECT_EQ(ReadFromFile(path, "frame"), kFrames - 1) << "closing saves the rest";
  SqlitePreferences again(path);
  EXPECT_EQ(again.GetFloat("km"), static_cast<float>(kFrames - 1) * 0.25f);
  EXPECT_EQ(again.GetText("note_49"), std::string(static_cast<size_t>((kFrames - 1) % 200), 'x'));
  EXPECT_EQ(Log::Count(LogLevel::Error, ""), 0u);
}

TEST(ProfileWriter, EngineFramesReplaceAndTearDownTheirStore) {
  Log::SetConsole(std::getenv("DRIVE_TEST_LOG") != nullptr);
  Log::ClearCapture();
  TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const std::string& dir = folder.path();
  {
    engine::Engine e;
    for (int store = 0; store < 3; ++store) {
      // Replacing the store saves and closes the one before.
      e.SetPreferences(std::make_unique<SqlitePreferences>(dir + "/p" + std::to_string(store) + ".db"));
      for (int f = 0; f < 400; ++f) {
        e.preferences()->SetInt("money", store * 1000 + f);
        e.preferences()->SetFloat("km", static_cast<float>(f));
        e.Frame(1.0 / 60);
      }
    }
  }
  for (int store = 0; store < 3; ++store)
    EXPECT_EQ(ReadFromFile(dir + "/p" + std::to_string(store) + ".db", "money"), store * 1000 + 399);
  EXPECT_EQ(Log::Count(LogLevel::Error, ""), 0u);
}

}  // namespace
