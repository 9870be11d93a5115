/*
 * Picks a log path from the environment, points the engine's log at it, and installs handlers that
 * print a last line to stderr when the process dies. StartLogFile opens the log before it formats
 * the crash line, because FatalLine asks the log for its current path. Uncaught exceptions go
 * through OnTerminate, signals through OnCrash.
 */
#include "apps/drive/LogFile.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <unistd.h>

#include "engine/core/Log.h"

namespace drive {
namespace fs = std::filesystem;
namespace {

// An unset variable, an empty string or a relative path counts as no folder.
bool IsFolder(const char* path) {
  std::error_code ec;
  return path && path[0] == '/' && fs::is_directory(path, ec);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define DRIVE_CRASH_HANDLERS 1
// Kept ready before a crash: a signal handler may only call async-signal-safe functions.
char gCrashLine[1024];
size_t gCrashLineLength = 0;

void OnCrash(int sig) {
  if (gCrashLineLength) {
    [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, gCrashLine, gCrashLineLength);
  }
  // With the default action back, the raised signal ends the process under its own signal instead
  // of entering this handler again.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}
#endif

void OnTerminate() {
  std::string what = "terminated";
  if (auto e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      what = x.what();
    } catch (...) {
      what = "an unknown exception";
    }
  }
  engine::Log::Error("Fatal error: " + what);
  std::fprintf(stderr, "%s\n", FatalLine(what).c_str());
  std::signal(SIGABRT, SIG_DFL);  // said once already
  std::abort();
}

}  // namespace

std::string LogFilePath() {
  fs::path dir;
  if (const char* state = std::getenv("XDG_STATE_HOME"); IsFolder(state)) {
    dir = fs::path(state) / "drive";
  } else if (const char* home = std::getenv("HOME"); IsFolder(home)) {
    dir = fs::path(home) / ".local" / "state" / "drive";
  } else {
    return "";
  }
  std::error_code ec;
  // The return value is also false when the folder already exists, so only ec tells a failure.
  fs::create_directories(dir, ec);
  if (ec) return "";
  return (dir / "drive.log").string();
}

std::string FatalLine(const std::string& what) {
  std::string path = engine::Log::FilePath();
  return "drive: fatal error: " + what + (path.empty() ? "" : " (the log is at " + path + ")");
}

std::string StartLogFile() {
  std::string path = LogFilePath();
  std::string error;
  if (!path.empty() && !engine::Log::SetFile(path, &error)) {
    engine::Log::Error("Could not open the log file " + path + ": " + error);
    path.clear();
  }
  std::set_terminate(OnTerminate);
#ifdef DRIVE_CRASH_HANDLERS
  // The sanitizers report crashes themselves; their handlers stay.
  std::string line = FatalLine("a crash") + "\n";
  // OnCrash writes by length, so no terminating zero is needed; a line over 1024 bytes is cut
  // there.
  gCrashLineLength = std::min(line.size(), sizeof gCrashLine);
  std::memcpy(gCrashLine, line.data(), gCrashLineLength);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, OnCrash);
#endif
  return path;
}

}  // namespace drive
