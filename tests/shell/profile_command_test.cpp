// `drive profile`: dump, get and set against a real profile file; profiles it cannot open; many
// `drive profile set` processes starting at once on one damaged file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/drive/ProfileCommand.h"
#include "engine/core/Log.h"
#include "engine/core/SqlitePreferences.h"
#include "tests/support/TestSupport.h"

namespace {

struct Outcome {
  int code;
  std::string out, err;
};

class ProfileCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetConsole(std::getenv("DRIVE_TEST_LOG") != nullptr);
    path = testsupport::TempDir() + "/profile.db";
  }
  Outcome Do(std::vector<std::string> args) {
    std::ostringstream out, err;
    int code = RunProfileCommand(args, path, out, err);
    return {code, out.str(), err.str()};
  }
  std::string path;
};

TEST_F(ProfileCommand, SetThenDumpAndGet) {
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
  EXPECT_EQ(dump.out,
            "PlayerName\ttext\tAda\\tLovelace\n"
            "km\tfloat\t12.5\n"
            "money\tint\t-3\n"
            "pait_car_0\ttext\tAAAAgD8AAAAAAAAAAAAAgD8=\n");

  Outcome get = Do({"profile", "get", "km"});
  EXPECT_EQ(get.code, 0);
  EXPECT_EQ(get.out, "12.5\n");

  Outcome missing = Do({"get", "winter_best_lap"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("winter_best_lap"), std::string::npos);
  EXPECT_EQ(missing.out, "");
}

TEST_F(ProfileCommand, BadInputIsRefusedAndLeavesTheProfileAlone) {
  ASSERT_EQ(Do({"set", "money", "int", "5"}).code, 0);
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
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(r.out, "");
  }
  EXPECT_EQ(Do({"dump"}).out, "money\tint\t5\n");
}

// Runs the command as a player would: a plain user (root reads files whatever their modes).
Outcome DoAsPlayer(const std::vector<std::string>& args, const std::string& path) {
  if (geteuid() != 0) {
    std::ostringstream out, err;
    int code = RunProfileCommand(args, path, out, err);
    return {code, out.str(), err.str()};
  }
  int fds[2];
  if (pipe(fds) != 0) return {-1, "", "pipe failed"};
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    std::ostringstream out, err;
    int code = RunProfileCommand(args, path, out, err);
    std::string reply = std::to_string(code) + '\0' + out.str() + '\0' + err.str();
    if (write(fds[1], reply.data(), reply.size()) < 0) _exit(98);
    _exit(0);
  }
  close(fds[1]);
  std::string reply;
  char buf[512];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) reply.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  size_t a = reply.find('\0'), b = a == std::string::npos ? a : reply.find('\0', a + 1);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || b == std::string::npos) return {-1, "", "child failed"};
  return {std::stoi(reply.substr(0, a)), reply.substr(a + 1, b - a - 1), reply.substr(b + 1)};
}

TEST_F(ProfileCommand, AProfileThatCannotBeOpenedIsAnErrorNotAnEmptyProfile) {
  std::string dir = std::filesystem::path(path).parent_path().string();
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
  ASSERT_EQ(mkfifo(cases[1].file.c_str(), 0666), 0);
  {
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
      EXPECT_NE(r.err.find("cannot open the profile " + c.file + ": "), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("no key"), std::string::npos) << "not a missing key";
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(cases[0].file));
  EXPECT_FALSE(std::filesystem::exists(cases[0].file + ".lock")) << "nothing is made beside what is not a profile";
}

// Four `drive profile set` processes start at once on one damaged file, again and again: the
// damaged file is moved aside once, and no value acknowledged with exit 0 may be missing after.
TEST(ProfileCommandRace, ConcurrentSetsOnADamagedFileKeepEveryAcknowledgedValue) {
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
        std::string key = "key_" + std::to_string(i), value = std::to_string(100 + i);
        execl(drive.c_str(), "drive", "--profile", file.c_str(), "profile", "set", key.c_str(), "int", value.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
      }
    }
    std::vector<int> saved;
    for (int i = 0; i < kProcesses; ++i) {
      int status = 0;
      ASSERT_EQ(waitpid(pids[i], &status, 0), pids[i]);
      ASSERT_TRUE(WIFEXITED(status));
      ASSERT_NE(WEXITSTATUS(status), 127) << "could not run " << drive;
      if (WEXITSTATUS(status) == 0) saved.push_back(i);
    }
    acknowledged += static_cast<int>(saved.size());
    engine::SqlitePreferences p(file);
    for (int i : saved) EXPECT_EQ(p.GetInt("key_" + std::to_string(i)), 100 + i) << "key_" << i << " was acknowledged";
    std::vector<std::string> aside;
    for (auto& e : std::filesystem::directory_iterator(trialDir))
      if (e.path().filename().string().find(".corrupt-") != std::string::npos && e.path().extension() != ".db-wal")
        aside.push_back(e.path().string());
    ASSERT_EQ(aside.size(), 1u) << "only the one damaged file is ever moved aside";
    std::ifstream in(aside[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage);
  }
  EXPECT_GT(acknowledged, kTrials) << "most sets should get through";
}

}  // namespace
