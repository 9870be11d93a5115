#pragma once
// A real roomsd for a test: started on 127.0.0.1 on a free port, stopped with SIGTERM.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

class RoomsdProcess {
 public:
  explicit RoomsdProcess(std::vector<std::string> extra = {}) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> args = {DRIVE_BINARY_DIR "/apps/roomsd", "--address", "127.0.0.1", "--port", "0",
                                     "--die-with-parent"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);  // never the test runner's own output
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    if (posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    out_ = fdopen(fds[0], "r");
    char line[256];
    // The first line on stdout names the bound port.
    while (out_ && std::fgets(line, sizeof line, out_))
      if (std::sscanf(line, "roomsd port %hu", &port_) == 1) break;
    // Keep reading, so its log never fills the pipe and stalls it.
    if (out_) drain_ = std::thread([f = out_] {
      char rest[512];
      while (std::fgets(rest, sizeof rest, f)) {
      }
    });
  }
  ~RoomsdProcess() {
    Stop();
    if (drain_.joinable()) drain_.join();
    if (out_) std::fclose(out_);
  }
  uint16_t port() const { return port_; }
  bool running() const { return pid_ > 0 && port_ != 0; }
  // A node that dies: SIGKILL, no goodbye to anyone.
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // SIGTERM, then the exit status (-1 when it had to be killed after 5 s).
  int Stop() {
    if (pid_ <= 0) return status_;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 500; ++i) {
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        pid_ = -1;
        return status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -2;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return status_ = -1;
  }

 private:
  pid_t pid_ = -1;
  uint16_t port_ = 0;
  FILE* out_ = nullptr;
  std::thread drain_;
  int status_ = -1;
};

}  // namespace testsupport
