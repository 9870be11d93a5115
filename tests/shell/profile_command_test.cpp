// `drive profile`: dump, get and set against a real profile file; profiles it cannot open; files
// that are not profiles, which the read verbs leave exactly as they were; many `drive profile
// set` processes starting at once on one damaged file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "apps/drive/ProfileCommand.h"
#include "engine/core/Log.h"
#include "engine/core/SqlitePreferences.h"
#include "tests/support/TestSupport.h"

namespace {

// What one run of the command produced. DoAsPlayer uses code -1 for a failure of its own
// machinery, a value the tests do not accept from the command.
struct Outcome {
  int code;
  std::string out, err;
};

class ProfileCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // Engine log lines stay off the console unless DRIVE_TEST_LOG is set; its mere presence
    // counts, whatever its value.
    engine::Log::SetConsole(std::getenv("DRIVE_TEST_LOG") != nullptr);
    path = testsupport::TempDir() + "/profile.db";
  }
  // Runs the command inside the test process with string streams in place of the console, so
  // output and errors can be checked separately.
  Outcome Do(std::vector<std::string> args) {
    std::ostringstream out, err;
    int code = RunProfileCommand(args, path, out, err);
    return {code, out.str(), err.str()};
  }
  std::string path;
};

TEST_F(ProfileCommand, SetThenDumpAndGet) {
  // Money is set twice on purpose: the second value, -3, must replace 10000 and leave a single
  // line in the dump.
  for (auto args : std::vector<std::vector<std::string>>{
           {"set", "money", "int", "10000"},
           {"set", "km", "float", "12.5"},
           {"set", "PlayerName", "text", "Ada\tLovelace"},
           {"set", "pait_car_0", "color", "1,0,0,1"},
           {"set", "money", "int", "-3"},
       }) {
    Outcome r = Do(args);
    EXPECT_EQ(r.code, 0) << r.err;
  }
  Outcome dump = Do({"dump"});
  EXPECT_EQ(dump.code, 0);
  // Keys come in byte order, which puts the capital P before the lower-case k. The tab inside the
  // name is printed as backslash and t, so each line keeps its three columns. A colour is listed
  // as text in its stored form, not as the four numbers that were typed.
  EXPECT_EQ(dump.out,
            "PlayerName\ttext\tAda\\tLovelace\n"
            "km\tfloat\t12.5\n"
            "money\tint\t-3\n"
            "pait_car_0\ttext\tAAAAgD8AAAAAAAAAAAAAgD8=\n");

  // The arguments may still begin with the word "profile"; the command accepts them with or
  // without it.
  Outcome get = Do({"profile", "get", "km"});
  EXPECT_EQ(get.code, 0);
  EXPECT_EQ(get.out, "12.5\n");

  Outcome missing = Do({"get", "winter_best_lap"});
  // A missing key gives exit code 1 and nothing on standard output, so a caller reading the value
  // cannot mistake the message for one.
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("winter_best_lap"), std::string::npos);
  EXPECT_EQ(missing.out, "");
}

TEST_F(ProfileCommand, BadInputIsRefusedAndLeavesTheProfileAlone) {
  // One known value goes in first, so the dump at the end can show that no refused command changed
  // it or added a key.
  ASSERT_EQ(Do({"set", "money", "int", "5"}).code, 0);
  // Numbers must be used up completely and fit their kind: "5x" has a tail, 4294967296 is 2^32 and
  // would wrap to 0 in 32 bits, and 1e99 is beyond the largest float, about 3.4e38. A colour takes
  // exactly four parts, none of them empty.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"frobnicate"},
      {"dump", "extra"},
      {"get"},
      {"set", "money", "int"},
      {"set", "money", "integer", "5"},
      {"set", "money", "int", "5x"},
      {"set", "money", "int", "4294967296"},
      {"set", "money", "int", ""},
      {"set", "km", "float", "nan"},
      {"set", "km", "float", "1e99"},
      {"set", "pait_car_0", "color", "1,0,0"},
      {"set", "pait_car_0", "color", "1,0,0,1,1"},
      {"set", "pait_car_0", "color", "1,,0,1"},
      {"set", "", "int", "1"},
      {"set", "bad\nkey", "int", "1"},
      {"set", "money", "float", "1.5"},  // a key keeps its kind
  };
  for (auto& args : bad) {
    std::string joined;
    for (auto& a : args) joined += "[" + a + "]";
    SCOPED_TRACE(joined);
    Outcome r = Do(args);
    // Code 2 stands for input the command refuses, apart from code 1 for a key or a profile that
    // is not there.
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(Do({"dump"}).out, "money\tint\t5\n");
}

// Runs the command as a player would: a plain user (root reads files whatever their modes).
Outcome DoAsPlayer(const std::vector<std::string>& args, const std::string& path) {
  // An ordinary user is already bound by file modes, so the command can run right here without a
  // child process.
  if (geteuid() != 0) {
    std::ostringstream out, err;
    int code = RunProfileCommand(args, path, out, err);
    return {code, out.str(), err.str()};
  }
  int fds[2];
  if (pipe(fds) != 0) return {-1, "", "pipe failed"};
  // The rights are given up in a child because a process that has left root this way cannot
  // return, and the test itself still needs them for the files it made.
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The group must change first: after setuid the process no longer has the right to change its
    // group.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    std::ostringstream out, err;
    int code = RunProfileCommand(args, path, out, err);
    // The reply is the code, the output and the errors, separated by zero bytes. Code 1 with no
    // output and the error "x" travels as 1, zero, zero, x.
    std::string reply = std::to_string(code) + '\0' + out.str() + '\0' + err.str();
    if (write(fds[1], reply.data(), reply.size()) < 0) _exit(98);
    // Leaves without running the exit handlers and buffers copied from the test process, which
    // belong to the parent.
    _exit(0);
  }
  // The parent has to close its copy of the write end, or the read loop would wait for an end of
  // file that cannot come.
  close(fds[1]);
  std::string reply;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) reply.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  // Waiting comes after the pipe is drained; the other way round, a child with more output than
  // the pipe holds would block while the parent waits for it.
  waitpid(pid, &status, 0);
  // Finds the two separators. If the first is missing, b becomes npos as well, so the check below
  // needs to look only at b. For 1, zero, zero, x, a is 1 and b is 2, which gives an empty output
  // and "x" as the error.
  size_t a = reply.find('\0'), b = a == std::string::npos ? a : reply.find('\0', a + 1);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || b == std::string::npos) return {-1, "", "child failed"};
  return {std::stoi(reply.substr(0, a)), reply.substr(a + 1, b - a - 1), reply.substr(b + 1)};
}

TEST_F(ProfileCommand, AProfileThatCannotBeOpenedIsAnErrorNotAnEmptyProfile) {
  std::string dir = std::filesystem::path(path).parent_path().string();
  // The plain user must be able to enter the folder; otherwise each case would fail for the
  // folder's permissions and not for its own reason.
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  struct Case {
    const char* name;
    std::string file;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"a folder", dir + "/folder.db", "it is a folder"},
      {"a FIFO", dir + "/fifo.db", "not a regular file"},
      {"an unreadable file", dir + "/unreadable.db", "Permission denied"},
  };
  ASSERT_EQ(mkdir(cases[0].file.c_str(), 0755), 0);
  // Opening a FIFO for reading normally blocks until a writer appears, so a command that simply
  // opened the path would hang here.
  ASSERT_EQ(mkfifo(cases[1].file.c_str(), 0666), 0);
  {
    // The scope closes the profile before its mode is taken away, so a valid file with a real
    // value is what the player cannot read.
    engine::SqlitePreferences p(cases[2].file);
    p.SetInt("money", 5);
  }
  ASSERT_EQ(chmod(cases[2].file.c_str(), 0), 0);
  for (auto& c : cases) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"dump"}, {"get", "money"}, {"set", "money", "int", "7"}}) {
      SCOPED_TRACE(std::string(c.name) + ": " + args[0]);
      Outcome r = DoAsPlayer(args, c.file);
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(r.out, "");
      // The message must name the file and then the reason, so the user can tell the three cases
      // apart.
      EXPECT_NE(r.err.find("cannot open the profile " + c.file + ": "), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("no key"), std::string::npos) << "not a missing key";
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(cases[0].file));
  EXPECT_FALSE(std::filesystem::exists(cases[0].file + ".lock")) << "nothing is made beside what is not a profile";
}

std::string ReadBytes(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Goes straight to SQLite, past the game's own checks, to build databases the game would not
// write. The handle is closed before the result is asserted, so a failing statement does not leave
// it open.
void RawExec(const std::string& p, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << sql;
}

// Every file of a folder with its bytes: what "left untouched" is compared on.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  // Keyed by file name, so a new, missing, renamed or changed file all make two snapshots differ.
  // Subfolders are not entered.
  std::map<std::string, std::string> files;
  for (auto& e : std::filesystem::directory_iterator(dir)) files[e.path().filename().string()] = ReadBytes(e.path().string());
  return files;
}

// A profile whose writer died after saving: its values are in the WAL log beside it, and the
// log's shared index is gone (a reboot, a copy to another machine).
void CrashedProfileWithoutIndex(const std::string& file) {
  // The writer lives in a child process so that it can end abruptly while the test goes on.
  pid_t pid = fork();
  if (pid == 0) {
    // Destroying the object would close the database, and SQLite's last close moves the log into
    // the main file and deletes it, leaving nothing of the crash.
    auto* p = new engine::SqlitePreferences(file);  // never destroyed: the process just ends
    p->SetInt("money", 500);
    p->Flush();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::filesystem::remove(file + "-shm");
  // Checks the setup itself: without the log the case would test an ordinary profile.
  ASSERT_TRUE(std::filesystem::exists(file + "-wal"));
}

// What a hostile or careless user may point the commands at. The read verbs never create, move
// or write anything; set moves aside only what SQLite finds damaged, and refuses another
// program's database.
TEST_F(ProfileCommand, HostileFilesAreRefusedAndTheReadVerbsLeaveEveryByteAsItWas) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    int read;          // exit code of dump and get
    int set;           // exit code of set
    bool setTouches;   // set may move the file aside or write to it
    const char* says;  // in the read verbs' error, when they fail
  };
  const std::vector<Case> cases = {
      {"a text file", [](const std::string& f) { std::ofstream(f) << "root:x:0:0:root:/root:/bin/bash\n"; }, 1, 0, true,
       "file is not a database"},
      {"another program's database",
       [](const std::string& f) { RawExec(f, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('a', 1);"); },
       1, 1, false, "not a profile of this game"},
      {"an empty file", [](const std::string& f) { std::ofstream{f}; }, 1, 0, true, "not a profile"},
      {"no file at all", [](const std::string&) {}, 1, 0, true, "there is no profile here"},
      {"a profile of a newer version",
       [](const std::string& f) {
         { engine::SqlitePreferences(f).SetInt("money", 5); }
         // Only the version number is raised; the contents stay a valid profile. The command must
         // therefore refuse on the version alone, and set must not treat the file as damaged.
         RawExec(f, "PRAGMA user_version=2;");
       },
       1, 1, false, "newer version"},
      {"a profile with a damaged page",
       [](const std::string& f) {
         {
           engine::SqlitePreferences p(f);
           // 400 entries of at least 40 bytes make over 16000 bytes, enough to spread over several
           // pages of 4096 and give the damage below a page to hit.
           for (int i = 0; i < 400; ++i) p.SetText("key_" + std::to_string(i), std::string(40, 'v'));
         }
         std::string bytes = ReadBytes(f);
         // Overwrites bytes 4104 to 8191, the second page without its first 8 bytes. The first
         // page with the file header stays whole, so the file still looks like a database and the
         // damage shows only when the second page is used.
         for (size_t i = 4096 + 8; i < 2 * 4096; ++i) bytes[i] = '\xff';
         std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes;
       },
       1, 0, true, ""},
      {"a crash's log without its index", CrashedProfileWithoutIndex, 0, 0, true, ""},
  };
  const std::string root = std::filesystem::path(path).parent_path().string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is named after the case's position, found from its address in the vector, so c
    // has to be a reference and not a copy. The third case gets folder "2".
    const std::string dir = root + "/" + std::to_string(&c - cases.data());
    ASSERT_TRUE(std::filesystem::create_directory(dir));
    const std::string file = dir + "/profile.db";
    c.make(file);
    // Taken once, before both read verbs, so a trace left by dump would also be caught after get.
    const auto before = Snapshot(dir);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"dump"}, {"get", "money"}}) {
      SCOPED_TRACE(args[0]);
      std::ostringstream out, err;
      EXPECT_EQ(RunProfileCommand(args, file, out, err), c.read) << err.str();
      if (c.read != 0) {
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
      } else {
        // The value 500 was saved only to the log, so finding it proves the log was read although
        // its index is missing.
        EXPECT_NE(out.str().find("500"), std::string::npos) << "the log's values are read";
      }
      EXPECT_EQ(Snapshot(dir), before) << "nothing created, moved or written";
    }
    std::ostringstream out, err;
    // Set comes last because it may move or rewrite the file, which would spoil the comparison for
    // the read verbs.
    EXPECT_EQ(RunProfileCommand({"set", "money", "int", "7"}, file, out, err), c.set) << err.str();
    if (!c.setTouches) {
      EXPECT_EQ(Snapshot(dir)["profile.db"], before.at("profile.db")) << "another's file is refused untouched";
    }
  }
}

TEST_F(ProfileCommand, SqliteSpecialNamesAreNotProfiles) {
  // SQLite treats ":memory:" as a database that vanishes on close, so a set there would report
  // success and keep nothing.
  for (const std::string name : {":memory:", ""}) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"dump"}, {"set", "money", "int", "7"}}) {
      std::ostringstream out, err;
      EXPECT_EQ(RunProfileCommand(args, name, out, err), 2) << name;
      EXPECT_NE(err.str().find("not a profile file"), std::string::npos) << err.str();
    }
  }
}

// Four `drive profile set` processes start at once on one damaged file, again and again: the
// damaged file is moved aside once, and no value acknowledged with exit 0 may be missing after.
TEST(ProfileCommandRace, ConcurrentSetsOnADamagedFileKeepEveryAcknowledgedValue) {
  // The real program is run, not the function, since the race is between separate processes.
  const std::string drive = std::string(DRIVE_BINARY_DIR) + "/apps/drive";
  const std::string dir = testsupport::TempDir();
  const std::string garbage = std::string(3000, '\x5a') + "not a database";
  constexpr int kTrials = 30, kProcesses = 4;
  int acknowledged = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE(trial);
    std::string trialDir = dir + "/" + std::to_string(trial);
    ASSERT_TRUE(std::filesystem::create_directory(trialDir));
    std::string file = trialDir + "/profile.db";
    std::ofstream(file, std::ios::binary) << garbage;
    pid_t pids[kProcesses];
    for (int i = 0; i < kProcesses; ++i) {
      pids[i] = fork();
      if (pids[i] == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        // Each process writes a key of its own, such as key_2 with 102, so a lost value cannot be
        // explained by another process overwriting it.
        std::string key = "key_" + std::to_string(i), value = std::to_string(100 + i);
        execl(drive.c_str(), "drive", "--profile", file.c_str(), "profile", "set", key.c_str(), "int", value.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when the program could not be started. The code 127 lets the parent tell
        // that from a set that was refused.
        _exit(127);
      }
    }
    std::vector<int> saved;
    for (int i = 0; i < kProcesses; ++i) {
      int status = 0;
      ASSERT_EQ(waitpid(pids[i], &status, 0), pids[i]);
      ASSERT_TRUE(WIFEXITED(status));
      ASSERT_NE(WEXITSTATUS(status), 127) << "could not run " << drive;
      // A set may fail under contention, and that is accepted; only exit 0 is a promise, so only
      // those keys are checked below.
      if (WEXITSTATUS(status) == 0) saved.push_back(i);
    }
    acknowledged += static_cast<int>(saved.size());
    // Opened after all four processes have ended, so the check reads the final state and does not
    // join the race.
    engine::SqlitePreferences p(file);
    for (int i : saved) EXPECT_EQ(p.GetInt("key_" + std::to_string(i)), 100 + i) << "key_" << i << " was acknowledged";
    std::vector<std::string> aside;
    for (auto& e : std::filesystem::directory_iterator(trialDir))
      if (e.path().filename().string().find(".corrupt-") != std::string::npos && e.path().extension() != ".db-wal")
        aside.push_back(e.path().string());
    // A second file here would mean that a process moved away the fresh profile another had just
    // made, together with its values.
    ASSERT_EQ(aside.size(), 1u) << "only the one damaged file is ever moved aside";
    std::ifstream in(aside[0], std::ios::binary);
    // The moved file must hold the original garbage byte for byte, which shows that the damaged
    // file was kept and not a good one in its place.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
  }
  // Of 120 sets at least 31 must succeed; without this bound the test would pass even if every set
  // failed and there was nothing to lose.
  EXPECT_GT(acknowledged, kTrials) << "most sets should get through";
}

}  // namespace
