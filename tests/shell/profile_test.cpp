// The SQLite profile file under the engine's Preferences: kinds, persistence, the frame
// transaction on the writer thread, kills, damaged files, bad rows, read-only profiles and
// failing writes. Engine-free: only Log is involved.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/SqlitePreferences.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using engine::Log;
using engine::LogLevel;
using engine::Preferences;
using engine::SqlitePreferences;

class ProfileFile : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::SetConsole(std::getenv("DRIVE_TEST_LOG") != nullptr);
    Log::ClearCapture();
    dir = testsupport::TempDir();
    path = dir + "/profile.db";
  }
  size_t Errors() const { return Log::Count(LogLevel::Error, ""); }
  // Looks only at the test folder itself, not below it. Tests that keep their profile in a
  // subfolder have to search there themselves.
  std::vector<std::string> AsideFiles() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir))
      if (e.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(e.path().string());
    return out;
  }
  std::string dir, path;
};

// A file that does not exist reads as an empty string. The read-only test relies on this to
// compare a log file that may be absent before and after.
std::string ReadBytes(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

void WriteBytes(const std::string& p, const std::string& bytes) {
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f << bytes;
}

// Changes a database through plain SQLite, without the store's own checks. The message is copied
// and the connection closed before the last assertion, because a failing ASSERT returns at once.
void RawExec(const std::string& p, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
  char* msg = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &msg);
  std::string text = msg ? msg : "";
  sqlite3_free(msg);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << text;
}

// Runs body in a forked child; the child's complaints (empty when all held) come back as text.
std::string InChild(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string result = body();
    if (write(fds[1], result.data(), result.size()) < 0) _exit(3);
    // _exit skips the exit handlers and buffered output the child inherited from the test program,
    // which would otherwise run or appear twice.
    _exit(0);
  }
  // The parent has to close its own writing end, or the read loop below would never see the end of
  // the pipe.
  close(fds[1]);
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // Waiting comes after the pipe is drained. The other way round, a child with more text than the
  // pipe holds would block on its write while the parent waited for it.
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += " (child did not exit cleanly)";
  return out;
}

// Needs a std::string named problems in scope. It adds the text of the failed condition and
// carries on, so one run reports every failed check.
#define CHILD_CHECK(cond) \
  if (!(cond)) problems += std::string(#cond " failed; ")

// One key with its expected value; only the field that matches kind is written and compared.
struct Stored {
  std::string key;
  Preferences::Kind kind;
  int32_t i = 0;
  float f = 0;
  std::string t;
};

// Values at the edges of each kind, and keys and texts that would break spliced SQL.
const std::vector<Stored>& EdgeValues() {
  using K = Preferences::Kind;
  // money must stay first, because the reopening test changes element 0. The text with a NUL is
  // built with its length of 3, since the literal alone would end after "a".
  static const std::vector<Stored> v = {
      {"money", K::Int, 10000, 0, ""},
      {"int_min", K::Int, std::numeric_limits<int32_t>::min(), 0, ""},
      {"int_max", K::Int, std::numeric_limits<int32_t>::max(), 0, ""},
      {"km", K::Float, 0, 1234.5678f, ""},
      {"neg_zero", K::Float, 0, -0.0f, ""},
      {"tiny", K::Float, 0, std::numeric_limits<float>::denorm_min(), ""},
      {"huge", K::Float, 0, std::numeric_limits<float>::max(), ""},
      {"inf", K::Float, 0, -std::numeric_limits<float>::infinity(), ""},
      {"nan", K::Float, 0, std::numeric_limits<float>::quiet_NaN(), ""},
      {"PlayerName", K::Text, 0, 0, ""},
      {"game_mode", K::Text, 0, 0, "single"},
      {"quote'); DROP TABLE prefs;--", K::Text, 0, 0, "x'); DELETE FROM prefs;--"},
      {"unicode", K::Text, 0, 0, "Zoë \xe2\x9c\x93 \xf0\x9f\x9a\x97"},
      {"with_nul", K::Text, 0, 0, std::string("a\0b", 3)},
  };
  return v;
}

void WriteAll(Preferences& p, const std::vector<Stored>& values) {
  for (auto& s : values) {
    if (s.kind == Preferences::Kind::Int) p.SetInt(s.key, s.i);
    if (s.kind == Preferences::Kind::Float) p.SetFloat(s.key, s.f);
    if (s.kind == Preferences::Kind::Text) p.SetText(s.key, s.t);
  }
}

// Checks the listed keys only; a caller that also wants to rule out extra keys has to compare the
// number of Keys().
void ExpectAll(const Preferences& p, const std::vector<Stored>& values) {
  for (auto& s : values) {
    SCOPED_TRACE(s.key);
    EXPECT_TRUE(p.Contains(s.key));
    EXPECT_EQ(p.KindOf(s.key), s.kind);
    switch (s.kind) {
      case Preferences::Kind::Int: EXPECT_EQ(p.GetInt(s.key), s.i); break;
      case Preferences::Kind::Float:
        // A NaN never equals itself, so it is only required to come back as some NaN, not with the
        // same bits.
        if (std::isnan(s.f)) {
          EXPECT_TRUE(std::isnan(p.GetFloat(s.key)));
        } else {
          // Comparing bits makes the sign of zero count: -0.0 read back as 0.0 would pass an
          // ordinary comparison.
          EXPECT_EQ(std::bit_cast<uint32_t>(p.GetFloat(s.key)), std::bit_cast<uint32_t>(s.f));
        }
        break;
      case Preferences::Kind::Text: EXPECT_EQ(p.GetText(s.key), s.t); break;
      // No listed value has the kind None, so arriving here is a mistake in the table and must not
      // pass unseen.
      default: ADD_FAILURE();
    }
  }
}

TEST_F(ProfileFile, KindsAbsentReadsAndSurvivingReopen) {
  {
    SqlitePreferences p(path);
    for (const char* key : {"money", "km", "PlayerName"}) {
      EXPECT_FALSE(p.Contains(key));
      EXPECT_EQ(p.KindOf(key), Preferences::Kind::None);
      EXPECT_EQ(p.GetInt(key), 0);
      EXPECT_EQ(p.GetFloat(key), 0.0f);
      EXPECT_EQ(p.GetText(key), "");
    }
    WriteAll(p, EdgeValues());
    ExpectAll(p, EdgeValues());
    // A value read as another kind reads as that kind's absent value.
    EXPECT_EQ(p.GetFloat("money"), 0.0f);
    EXPECT_EQ(p.GetText("money"), "");
    EXPECT_EQ(p.GetInt("game_mode"), 0);
    p.Commit();
    p.SetInt("money", 42);  // never committed by hand: closing must keep it
  }
  SqlitePreferences again(path);
  auto expected = EdgeValues();
  // The write made after the last Commit is the one that has to be found here, not the 10000
  // committed before it.
  expected[0].i = 42;
  ExpectAll(again, expected);
  auto keys = again.Keys();
  // Together with ExpectAll an equal count proves there are no other keys: 42 replaced the old
  // money value and did not add a second entry.
  EXPECT_EQ(keys.size(), expected.size());
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(Errors(), 0u);
  EXPECT_TRUE(AsideFiles().empty());
}

TEST_F(ProfileFile, FrameWritesBecomeVisibleTogetherAtCommit) {
  SqlitePreferences p(path);
  p.SetInt("a", 1);
  p.Commit();
  // Commit hands the frame to the writer thread and may return before it is on disk, so the test
  // waits before another connection looks at the file.
  p.WaitIdle();

  sqlite3* reader = nullptr;
  // A separate connection sees only committed data, which is what another process would see;
  // asking p would show its mirror instead.
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  // Returns the number of rows and the sum of their values. The statement is finalized on each
  // call, because an open one would hold the reader at its old snapshot and hide later commits.
  auto rows = [&] {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(reader, "SELECT count(*), coalesce(sum(value), 0) FROM prefs", -1, &s, nullptr);
    sqlite3_step(s);
    std::pair<int, int> r{sqlite3_column_int(s, 0), sqlite3_column_int(s, 1)};
    sqlite3_finalize(s);
    return r;
  };
  EXPECT_EQ(rows(), std::make_pair(1, 1));

  p.SetInt("a", 2);
  p.SetInt("b", 10);
  p.SetInt("c", 100);
  EXPECT_EQ(rows(), std::make_pair(1, 1)) << "a frame's writes must not show before its commit";
  EXPECT_EQ(p.GetInt("b"), 10) << "the mirror answers at once";
  p.Commit();
  p.WaitIdle();
  // Three rows now, with a replaced: 2 + 10 + 100 = 112. Seeing 1 and 1 before and this after
  // shows that the three writes arrived as one.
  EXPECT_EQ(rows(), std::make_pair(3, 112));
  // One saved frame for the commit of a = 1 and one for the three writes together: frames are
  // counted, not values.
  EXPECT_EQ(p.savedFrames(), 2u);
  sqlite3_close(reader);
}

// A child writes frames without ever waiting on the writer and acknowledges how many frames the
// store reports saved; killing it at various points must leave a clean file holding every
// acknowledged frame, each frame whole.
TEST_F(ProfileFile, KilledMidStreamKeepsEverySavedFrame) {
  // The numbers are acknowledged frames, so the kill comes near the start of the file's life, a
  // little later, and after a long run of commits.
  for (uint64_t killAfter : {1u, 40u, 400u}) {
    SCOPED_TRACE(killAfter);
    std::string file = dir + "/kill-" + std::to_string(killAfter) + ".db";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      SqlitePreferences p(file);
      uint64_t acked = 0;
      // The loop has no end of its own; the child runs until it is killed or a write to the pipe
      // fails.
      for (int32_t f = 0;; ++f) {
        p.SetInt("frame", f);
        // Each frame leaves a key of its own that later frames do not touch, so a lost frame shows
        // as a gap. The frame and busy_ keys are overwritten every time and tell which frame came
        // last.
        p.SetFloat("f_" + std::to_string(f), f * 0.5f);
        p.SetText("t_" + std::to_string(f % 13), "frame " + std::to_string(f));
        for (int k = 0; k < 20; ++k) p.SetInt("busy_" + std::to_string(k), f * 100 + k);
        p.Commit();
        // The writer may lag behind the commits and then save several frames, so this count can
        // stand still or jump. It is sent only when it has changed.
        uint64_t saved = p.savedFrames();
        if (saved != acked && write(fds[1], &saved, sizeof saved) != sizeof saved) _exit(1);
        acked = saved;
      }
    }
    // Without this the loop that drains the pipe after the kill would wait forever, since the
    // parent itself would still hold a writing end.
    close(fds[1]);
    uint64_t saved = 0, n;
    while (saved < killAfter && read(fds[0], &n, sizeof n) == sizeof n) saved = n;
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // Ending by a signal proves the child was still writing when it was killed and had not left
    // through its _exit(1).
    ASSERT_TRUE(WIFSIGNALED(status));
    while (read(fds[0], &n, sizeof n) == sizeof n) saved = n;  // acks already in the pipe
    close(fds[0]);
    ASSERT_GE(saved, killAfter);

    SqlitePreferences p(file);
    EXPECT_EQ(Errors(), 0u) << "the file must open clean";
    EXPECT_TRUE(p.movedAsidePath().empty());
    // Frames 0 .. saved-1 were acknowledged as saved.
    int32_t frame = p.GetInt("frame");
    // With 40 frames acknowledged, frames 0 to 39 must be there, so frame is at least 39. It may
    // be higher, as a frame can be saved before the child gets to report it.
    EXPECT_GE(frame, static_cast<int32_t>(saved) - 1);
    for (int32_t g = 0; g <= frame; ++g) ASSERT_EQ(p.GetFloat("f_" + std::to_string(g)), g * 0.5f) << g;
    EXPECT_FALSE(p.Contains("f_" + std::to_string(frame + 1))) << "frames are saved whole, in order";
    // All twenty values must belong to the last frame: if frame is 41, busy_5 has to be 4105. A
    // value from frame 40 would mean that a frame was saved in part.
    for (int k = 0; k < 20; ++k) EXPECT_EQ(p.GetInt("busy_" + std::to_string(k)), frame * 100 + k);
  }
}

struct DamagedCase {
  const char* name;
  std::function<void(const std::string& path)> damage;
};

TEST_F(ProfileFile, UnusableFileIsMovedAsideAndAFreshProfileStarts) {
  const std::vector<DamagedCase> cases = {
      {"garbage bytes", [](const std::string& p) { WriteBytes(p, std::string(5000, '\x5a') + "not a database"); }},
      {"our table with another shape",
       [](const std::string& p) {
         // The application id is the decimal form of 0x44525631, which the store writes into its
         // own files. The file thus counts as a profile, but its table has no kind column, so it
         // is moved aside and not refused as another program's.
         RawExec(p, "CREATE TABLE prefs(key TEXT PRIMARY KEY, value); PRAGMA application_id=1146246705; PRAGMA user_version=1;");
       }},
      {"a damaged page",
       [](const std::string& p) {
         {
           // 400 texts of 40 characters need several pages, so there is a second page to damage.
           // The block closes the store before its bytes are read.
           SqlitePreferences s(p);
           for (int i = 0; i < 400; ++i) s.SetText("key_" + std::to_string(i), std::string(40, 'v'));
         }
         std::string bytes = ReadBytes(p);
         ASSERT_GT(bytes.size(), 3u * 4096);
         // Taking 4096-byte pages, this overwrites bytes 4104 to 8191. The first page with the
         // file header stays whole, so the file still looks like a database and the damage lies in
         // its content.
         for (size_t i = 4096 + 8; i < 2 * 4096; ++i) bytes[i] = '\xff';
         WriteBytes(p, bytes);
       }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Log::ClearCapture();
    std::string file = dir + "/" + std::to_string(&c - cases.data()) + ".db";
    c.damage(file);
    // Read before the store opens the file, because opening it is what moves it away.
    std::string before = ReadBytes(file);
    {
      SqlitePreferences p(file);
      EXPECT_EQ(Errors(), 1u);
      EXPECT_TRUE(Log::Contains(LogLevel::Error, "moved aside to " + file + ".corrupt-"));
      ASSERT_FALSE(p.movedAsidePath().empty());
      // rfind with position 0 can match only at the start, so this checks that the new name begins
      // with the old one.
      EXPECT_EQ(p.movedAsidePath().rfind(file + ".corrupt-", 0), 0u);
      EXPECT_EQ(ReadBytes(p.movedAsidePath()), before) << "the damaged file is kept untouched";
      EXPECT_TRUE(p.Keys().empty());
      p.SetInt("money", 7);
    }
    SqlitePreferences fresh(file);
    EXPECT_EQ(fresh.GetInt("money"), 7);
    // The log was not cleared between the two openings, so the count is still the one error from
    // the first.
    EXPECT_EQ(Errors(), 1u) << "the fresh profile opens clean";
  }
}

// A sound database that is not a profile is another program's file: the game plays on without
// saving and never moves or changes it.
TEST_F(ProfileFile, AnotherProgramsDatabaseIsRefusedAndLeftAlone) {
  // Ours say they are ours.
  { SqlitePreferences(path).SetInt("money", 1); }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* id = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &id, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(id), SQLITE_ROW);
  // This number marks a file as a profile of the game; the second case below differs from a real
  // profile's table only in having 7 here.
  EXPECT_EQ(sqlite3_column_int64(id, 0), 0x44525631);
  sqlite3_finalize(id);
  sqlite3_close(db);

  // The first file has neither the table nor an application id. The second has a prefs table with
  // key, kind and value, so a check of the table alone would take it for a profile.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"no profile table", "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1);"},
      {"another application id",
       "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;"
       "PRAGMA application_id=7; PRAGMA user_version=1;"},
  };
  for (auto& [name, sql] : cases) {
    SCOPED_TRACE(name);
    Log::ClearCapture();
    std::string file = dir + "/" + std::to_string(&name - &cases[0].first) + "-other.db";
    RawExec(file, sql);
    std::string before = ReadBytes(file);
    {
      SqlitePreferences p(file);
      EXPECT_FALSE(p.opened());
      EXPECT_NE(p.openError().find("not a profile of this game"), std::string::npos) << p.openError();
      EXPECT_EQ(Errors(), 1u);
      p.SetInt("money", 7);
      p.Commit();
      // There is no file to save to, so Flush reports failure even though the write and the commit
      // before it went through without complaint.
      EXPECT_FALSE(p.Flush());
    }
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_TRUE(AsideFiles().empty());
  }
}

// One row SQLite reads fine but that is not a value of ours costs that value only.
TEST_F(ProfileFile, BadRowIsSkippedAndEveryOtherValueStays) {
  struct Case {
    const char* key;
    const char* row;  // kind, value as SQL
  };
  // Every row here is valid for SQLite, which accepts any type in the value column; only the
  // store's reading can tell that kind and value do not fit. 4294967296 is 2 to the 32nd, so
  // cutting it to 32 bits would give a plausible 0.
  const Case cases[] = {
      {"odd", "9, x'00'"},                   // a kind code we never write
      {"big", "1, 4294967296"},              // an integer beyond 32 bits
      {"money_text", "1, 'ten'"},            // an integer that is text
      {"name_number", "3, 12"},              // a text that is a number
      {"km_blob", "2, x'0102'"},             // a float that is bytes
      {"bad\nkey", "9, 1"},                  // named readably in the error line
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.key);
    Log::ClearCapture();
    std::string file = dir + "/row-" + std::to_string(&c - cases) + ".db";
    {
      SqlitePreferences p(file);
      p.SetInt("money", 5);
      p.SetText("PlayerName", "Ada");
      p.SetFloat("km", 12.5f);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    // The row is spliced in as SQL because it holds expressions such as x'00'. The key is bound as
    // a parameter, so its newline needs no quoting.
    ASSERT_EQ(sqlite3_prepare_v2(db, (std::string("INSERT INTO prefs VALUES(?1, ") + c.row + ")").c_str(), -1, &insert,
                                 nullptr),
              SQLITE_OK);
    sqlite3_bind_text(insert, 1, c.key, -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    {
      SqlitePreferences p(file);
      EXPECT_EQ(Errors(), 1u);
      // The newline in the key must appear as the four characters \x0a, so that the error stays on
      // one line.
      std::string shown = c.key == std::string("bad\nkey") ? "\"bad\\x0akey\"" : "\"" + std::string(c.key) + "\"";
      EXPECT_TRUE(Log::Contains(LogLevel::Error, "Profile " + file + ": skipped the value of " + shown));
      EXPECT_FALSE(p.Contains(c.key));
      EXPECT_EQ(p.GetInt("money"), 5);
      EXPECT_EQ(p.GetText("PlayerName"), "Ada");
      EXPECT_EQ(p.GetFloat("km"), 12.5f);
      EXPECT_TRUE(p.movedAsidePath().empty());
      // The key is absent for the store while its row is still in the file, so the write has to
      // replace that row and not fail on the primary key.
      p.SetInt(c.key, 3);  // writing the key again replaces the bad row
    }
    EXPECT_TRUE(AsideFiles().empty());
    // Cleared so that the zero below speaks only for the opening that follows the repair.
    Log::ClearCapture();
    SqlitePreferences again(file);
    EXPECT_EQ(again.GetInt(c.key), 3);
    EXPECT_EQ(again.GetInt("money"), 5);
    EXPECT_EQ(Errors(), 0u);
  }
}

// A profile that can only be read is loaded whole, says once that progress will not be saved,
// and is left as it was.
TEST_F(ProfileFile, ReadOnlyProfileOpensForReadingAndSaysSoOnce) {
  struct Case {
    const char* name;
    bool crashed;         // the last writer died: its log (holding the values) is still beside the file
    bool indexGone;       // and the log's shared index is gone with it (a reboot, a copy)
    bool fileReadOnly;    // else the file is the player's
    bool folderReadOnly;
    const char* reason;
  };
  const Case cases[] = {
      {"read-only file", false, false, true, false, "the file is read-only"},
      {"WAL profile in a read-only folder", false, false, false, true, "its folder is read-only"},
      {"read-only file with its log in a read-only folder", true, false, true, true, "the file is read-only"},
      {"a log without its index in a read-only folder", true, true, false, true, "its folder is read-only"},
  };
  // The child may run as another user and must be able to pass through this folder to reach the
  // profile below it.
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  const uid_t player = geteuid() == 0 ? 65534 : geteuid();  // root writes through modes: play as nobody
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string folder = dir + "/ro-" + std::to_string(&c - cases);
    std::string file = folder + "/profile.db";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    if (c.crashed) {
      ASSERT_EQ(InChild([&] {
                  // Closing the last connection normally would move the log into the main file and
                  // delete it. Leaving the object undestroyed keeps the -wal file, as after a
                  // crash.
                  auto* p = new SqlitePreferences(file);  // never destroyed: the process just ends
                  p->SetInt("money", 500);
                  p->SetText("PlayerName", "Ada");
                  // Flush gets the values into the log before the process ends; without it they
                  // might still be waiting for the writer thread.
                  p->Flush();
                  // Leaves before InChild writes a result, so the parent reads an empty text. The
                  // return after it only gives the lambda its type.
                  _exit(0);
                  return std::string();
                }),
                "");
      ASSERT_TRUE(fs::exists(file + "-wal"));
      if (c.indexGone) fs::remove(file + "-shm");
    } else {
      SqlitePreferences p(file);
      p.SetInt("money", 500);
      p.SetText("PlayerName", "Ada");
    }
    for (const std::string& f : {file, file + "-wal", file + "-shm"}) {
      if (!fs::exists(f)) continue;
      // Where the folder alone should prevent saving, the file has to belong to the player; left
      // to root with mode 0644 it would be read-only for the child too.
      if (!c.fileReadOnly && geteuid() == 0) {
        ASSERT_EQ(chown(f.c_str(), player, player), 0);
      }
      ASSERT_EQ(chmod(f.c_str(), c.fileReadOnly ? 0444 : 0644), 0);
    }
    // Taken before the child opens the profile. A case without a log gives an empty string here
    // and must still do so afterwards.
    std::string before = ReadBytes(file), logBefore = ReadBytes(file + "-wal");
    // The folder is closed last, because the files in it had to be created first, and the index
    // removed.
    ASSERT_EQ(chmod(folder.c_str(), c.folderReadOnly ? 0555 : 0777), 0);
    std::string problems = InChild([&] {
      std::string problems;
      // The group is changed first: once the user is no longer root, the process may not change
      // its group any more.
      if (geteuid() == 0 && (setgid(player) != 0 || setuid(player) != 0)) return std::string("cannot drop root");
      Log::ClearCapture();
      SqlitePreferences p(file);
      CHILD_CHECK(p.opened());
      CHILD_CHECK(p.readOnly());
      CHILD_CHECK(p.GetInt("money") == 500);
      CHILD_CHECK(p.GetText("PlayerName") == "Ada");
      // Three times the retry interval, so the store has the occasion to try again more than once
      // and must still log only the first failure.
      for (int frame = 0; frame < 3 * SqlitePreferences::kRetryEveryCommits; ++frame) {
        p.SetInt("money", 500 + frame);
        p.SetFloat("km", frame * 0.1f);
        p.Commit();
      }
      CHILD_CHECK(!p.Flush());
      CHILD_CHECK(Log::Count(LogLevel::Error, "") == 1);
      CHILD_CHECK(Log::Contains(LogLevel::Error, "Profile " + file + " can only be read (" + c.reason +
                                                     "); progress will not be saved"));
      CHILD_CHECK(p.writesFailing());
      // The mirror keeps the latest value though nothing is saved: the last loop pass wrote 500
      // plus one less than the number of frames.
      CHILD_CHECK(p.GetInt("money") == 500 + 3 * SqlitePreferences::kRetryEveryCommits - 1);
      CHILD_CHECK(p.Contains("km"));
      CHILD_CHECK(p.movedAsidePath().empty());
      return problems;
    });
    EXPECT_EQ(problems, "");
    // Opened again so that the files can be compared and the folder can be cleaned up by a user
    // who is not root.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_EQ(ReadBytes(file + "-wal"), logBefore);
    for (auto& e : fs::directory_iterator(folder))
      EXPECT_EQ(e.path().filename().string().find(".corrupt-"), std::string::npos)
          << "a read-only profile is not damaged";
  }
}

TEST_F(ProfileFile, DiskFullStreakLogsOnceThenEverythingIsWrittenBack) {
  { SqlitePreferences(path).SetInt("money", 1); }
  // The file size limit and the ignored signal apply to a whole process, so they are set in a
  // child.
  std::string problems = InChild([&] {
    std::string problems;
    signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of killing us
    Log::ClearCapture();
    SqlitePreferences p(path);
    rlimit lim{};
    getrlimit(RLIMIT_FSIZE, &lim);
    rlimit full = lim;
    // Each frame brings a text of 20000 bytes, far beyond this limit. Only the soft limit is
    // lowered, which the process may raise again without special rights.
    full.rlim_cur = 4096;  // like a full disk: nothing more fits into the log
    setrlimit(RLIMIT_FSIZE, &full);
    for (int frame = 0; frame < 10; ++frame) {
      p.SetText("big_" + std::to_string(frame), std::string(20000, 'x'));
      p.SetInt("money", 100 + frame);
      p.Commit();
    }
    // The failures happen on the writer thread, so their result can be judged only once it is
    // idle.
    p.WaitIdle();
    CHILD_CHECK(p.writesFailing());
    CHILD_CHECK(Log::Count(LogLevel::Error, "") == 1);
    // The tenth frame wrote 100 + 9 = 109, and the mirror must have it although none of the frames
    // could be saved.
    CHILD_CHECK(p.GetInt("money") == 109);
    setrlimit(RLIMIT_FSIZE, &lim);  // space again
    // The store tries again by itself within kRetryEveryCommits frames.
    for (int frame = 0; frame < SqlitePreferences::kRetryEveryCommits; ++frame) p.Commit();
    p.WaitIdle();
    CHILD_CHECK(!p.writesFailing());
    CHILD_CHECK(Log::Contains(LogLevel::Info, "saving works again"));
    CHILD_CHECK(Log::Count(LogLevel::Error, "") == 1);
    return problems;
  });
  EXPECT_EQ(problems, "");
  SqlitePreferences p(path);
  EXPECT_EQ(p.GetInt("money"), 109);
  // Checks every failed frame and not only the last, since each wrote its own big_ key and would
  // be missed if the retry saved just the newest values.
  for (int frame = 0; frame < 10; ++frame) EXPECT_EQ(p.GetText("big_" + std::to_string(frame)).size(), 20000u);
  EXPECT_EQ(Errors(), 0u);
}

TEST_F(ProfileFile, UnopenablePathPlaysOnWithTheMirror) {
  SqlitePreferences p(dir + "/no/such/folder/profile.db");
  EXPECT_FALSE(p.opened());
  EXPECT_NE(p.openError(), "");
  EXPECT_EQ(Errors(), 1u);
  p.SetInt("money", 3);
  p.Commit();
  EXPECT_EQ(p.GetInt("money"), 3);
  // Still the one error from opening: writing and committing without a file must not log again for
  // each frame.
  EXPECT_EQ(Errors(), 1u);
}

TEST_F(ProfileFile, DefaultPathFollowsXdgThenHome) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  // Copied into strings because the pointers from getenv may no longer be valid after setenv or
  // unsetenv changes the variable.
  std::optional<std::string> savedXdg = xdg ? std::optional<std::string>(xdg) : std::nullopt;
  std::string savedHome = home ? home : "";
  struct Case {
    // Unset is kept apart from a value, as the two are set up by different calls. A relative path
    // is a value too, but it has to be ignored in favour of HOME.
    std::optional<std::string> xdg;  // nullopt: unset
    std::string expected;
  };
  const std::vector<Case> cases = {
      {dir + "/xdg", dir + "/xdg/drive/profile.db"},
      {std::nullopt, dir + "/home/.local/share/drive/profile.db"},
      {"relative/dir", dir + "/home/.local/share/drive/profile.db"},
  };
  // The base folders are made here because DefaultPath creates folders only below a base that
  // already exists.
  ASSERT_TRUE(fs::create_directory(dir + "/home"));
  ASSERT_TRUE(fs::create_directory(dir + "/xdg"));
  setenv("HOME", (dir + "/home").c_str(), 1);
  for (auto& c : cases) {
    SCOPED_TRACE(c.expected);
    if (c.xdg)
      setenv("XDG_DATA_HOME", c.xdg->c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    std::string got = SqlitePreferences::DefaultPath();
    EXPECT_EQ(got, c.expected);
    // The folder for the file must have been created by the call, so that a store can open the
    // path straight away.
    EXPECT_TRUE(fs::is_directory(fs::path(got).parent_path()));
  }
  // A home or data folder that does not exist is a broken setting: the game makes nothing there.
  Log::ClearCapture();
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", (dir + "/nonexistent").c_str(), 1);
  // The path is still returned when its base is missing, so the caller gets a definite name and
  // the failure shows when the file is opened.
  EXPECT_EQ(SqlitePreferences::DefaultPath(), dir + "/nonexistent/.local/share/drive/profile.db");
  EXPECT_FALSE(fs::exists(dir + "/nonexistent"));
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "does not exist"));
  setenv("XDG_DATA_HOME", (dir + "/no-xdg").c_str(), 1);
  SqlitePreferences::DefaultPath();
  EXPECT_FALSE(fs::exists(dir + "/no-xdg"));
  // Asked not to make anything (the read verbs), it makes nothing even where it could.
  setenv("XDG_DATA_HOME", (dir + "/xdg2").c_str(), 1);
  ASSERT_TRUE(fs::create_directory(dir + "/xdg2"));
  // The path has the same form as when folders may be made; the base exists here, so only the
  // false argument keeps the drive folder from appearing.
  EXPECT_EQ(SqlitePreferences::DefaultPath(false), dir + "/xdg2/drive/profile.db");
  EXPECT_FALSE(fs::exists(dir + "/xdg2/drive"));
  // The environment is shared by all tests in the process, so the changed variables are put back
  // for those that run later.
  setenv("HOME", savedHome.c_str(), 1);
  if (savedXdg)
    setenv("XDG_DATA_HOME", savedXdg->c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
