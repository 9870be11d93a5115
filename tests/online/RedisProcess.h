/*
 * Construction finds the binary, picks a port, forks the server and blocks until a connection
 * succeeds or the tries run out. Later calls only read what that left behind, so installed() needs
 * checking before running(): a missing binary leaves both false. Destruction goes through the same
 * Kill() a test may call earlier to take the server away midway.
 */
#pragma once
// A real redis-server for a test: on a free 127.0.0.1 port, keeping nothing on disk, killed at
// the end (and with the test process, should that die first). installed() is false when this
// machine has no redis-server, and the test skips.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace testsupport {

class RedisProcess {
 public:
  RedisProcess() {
    path_ = Find();
    if (path_.empty()) return;
    port_ = FreePort();
    std::string port = std::to_string(port_);
    pid_ = fork();
    if (pid_ == 0) {
      // Set before execl because the setting outlives the exec, which then replaces this code.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0), dup2(null, 1), dup2(null, 2);
      execl(path_.c_str(), "redis-server", "--port", port.c_str(), "--bind", "127.0.0.1", "--save", "", "--appendonly", "no",
            "--daemonize", "no", static_cast<char*>(nullptr));
      // Reached only when execl fails; _exit skips the parent's exit handlers and buffered output
      // copied by the fork.
      _exit(127);
    }
    // Up when it takes a connection.
    for (int i = 0; i < 300 && !ready_; ++i) {
      ready_ = Accepts();
      if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~RedisProcess() { Kill(); }
  void Kill() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    // With pid_ at -1 a second Kill() signals nothing; port_ stays, so url() is unchanged.
    pid_ = -1, ready_ = false;
  }
  bool installed() const { return !path_.empty(); }
  bool running() const { return ready_; }
  uint16_t port() const { return port_; }
  std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }

 private:
  static std::string Find() {
    const char* env = std::getenv("PATH");
    std::string dirs = env ? env : "/usr/bin:/usr/sbin";
    size_t at = 0;
    // For "/a:/b" at goes 0, 3, 6 and stops past size 5.
    while (at <= dirs.size()) {
      size_t end = dirs.find(':', at);
      if (end == std::string::npos) end = dirs.size();
      std::string p = dirs.substr(at, end - at) + "/redis-server";
      if (access(p.c_str(), X_OK) == 0) return p;
      at = end + 1;
    }
    return access("/usr/bin/redis-server", X_OK) == 0 ? "/usr/bin/redis-server" : "";
  }
  static uint16_t FreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    uint16_t port = 0;
    // Port 0 in the zeroed address lets the kernel choose; getsockname reads the choice back.
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
    close(s);
    return port;
  }
  bool Accepts() const {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port_);
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
  }
  std::string path_;
  uint16_t port_ = 0;
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace testsupport
