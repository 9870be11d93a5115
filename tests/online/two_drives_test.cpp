// Online play with no window: one roomsd and two headless `drive` processes whose scripts meet
// in one room of the city and see each other's car (tests/fixtures/scripts/online_a.script and
// online_b.script). Each process's output is kept and shown when it fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/online/RoomsdProcess.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace {

struct DriveProcess {
  pid_t pid = -1;
  std::string log;
  DriveProcess(uint16_t port, const std::string& name, const std::string& script, const std::string& dir) {
    log = dir + "/" + name + ".log";
    std::vector<std::string> args = {DRIVE_BINARY_DIR "/apps/drive", "--headless", "--server", "127.0.0.1:" + std::to_string(port),
                                     "--name", name, "--script", script, "--profile", dir + "/" + name + ".db"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
  }
  // The exit status, or -1 when it had to be killed after `seconds`.
  int Wait(int seconds) {
    if (pid <= 0) return -1;
    for (int i = 0; i < seconds * 20; ++i) {
      int st = 0;
      if (waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : -2;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  std::string Output() const {
    std::ifstream in(log);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST(TwoDrives, TwoHeadlessPlayersMeetInOneRoomAndSeeEachOthersCar) {
  testsupport::RoomsdProcess server;
  ASSERT_TRUE(server.running());
  const std::string dir = testsupport::TempDir();
  const std::string scripts = DRIVE_TEST_FIXTURES "/scripts/";
  DriveProcess a(server.port(), "A", scripts + "online_a.script", dir);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  DriveProcess b(server.port(), "B", scripts + "online_b.script", dir);
  // Generous: a loaded machine runs the city's frames slower than their simulated time.
  const int ra = a.Wait(420), rb = b.Wait(60);
  EXPECT_EQ(ra, 0) << a.Output();
  EXPECT_EQ(rb, 0) << b.Output();
}

}  // namespace
