/*
 * Sends each message to a bounded record in memory, to a log file if one is set, and to the
 * console unless silenced. All of it lives in one state shared by the whole process, and its mutex
 * is held for a whole write, so the targets see messages in the same order. To get the lines of
 * one stretch of work, take Written before it and hand that number to CapturedSince afterwards.
 */
#include "engine/core/Log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <deque>
#include <mutex>

namespace engine {
namespace {

constexpr size_t kCaptureLimit = 20000;

struct LogState {
  std::mutex mutex;
  std::deque<LogLine> lines;
  // Counts lines ever written. Neither dropping old lines nor ClearCapture lowers it, so earlier
  // marks keep their meaning.
  uint64_t written = 0;
  bool console = true;
  std::shared_ptr<spdlog::logger> logger;
  std::shared_ptr<spdlog::logger> file;  // written even while the console is silenced
  std::string filePath;
  LogState() {
    logger = spdlog::stderr_color_mt("drive");
    logger->set_pattern("%H:%M:%S.%e %^%l%$ %v");
  }
};

LogState& State() {
  static LogState s;
  return s;
}

void Write(LogLevel level, std::string_view text) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.lines.push_back({level, std::string(text)});
  ++s.written;
  if (s.lines.size() > kCaptureLimit) s.lines.pop_front();
  auto emit = [&](spdlog::logger& to) {
    // The text goes in as an argument, not as the format, so braces in a message are printed as
    // they are.
    if (level == LogLevel::Error)
      to.error("{}", text);
    else
      to.info("{}", text);
  };
  if (s.file) emit(*s.file);
  if (s.console) emit(*s.logger);
}

}  // namespace

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

std::vector<LogLine> Log::Captured() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return {s.lines.begin(), s.lines.end()};
}

bool Log::Contains(std::string_view fragment) { return Count(LogLevel::Info, fragment) + Count(LogLevel::Error, fragment) > 0; }
bool Log::Contains(LogLevel level, std::string_view fragment) { return Count(level, fragment) > 0; }

// Searches just the lines still in memory; an empty fragment matches every line of the level.
size_t Log::Count(LogLevel level, std::string_view fragment) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  size_t n = 0;
  for (auto& l : s.lines)
    if (l.level == level && l.text.find(fragment) != std::string::npos) ++n;
  return n;
}

void Log::ClearCapture() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.lines.clear();
}

uint64_t Log::Written() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return s.written;
}

std::vector<LogLine> Log::CapturedSince(uint64_t mark) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // With 100 written and a mark of 90, the last 10 lines are returned, or 4 if a clear has left
  // only 4. The inner min stops a mark above the total from wrapping round to a huge count.
  size_t n = static_cast<size_t>(std::min<uint64_t>(s.written - std::min(mark, s.written), s.lines.size()));
  return {s.lines.end() - static_cast<std::ptrdiff_t>(n), s.lines.end()};
}

void Log::SetConsole(bool on) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.console = on;
}

bool Log::SetFile(const std::string& path, std::string* error) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  try {
    // Opening the file may throw. The state is changed after that, so on failure the earlier file
    // and path stay in use.
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path);
    // Not registered with spdlog: a second call replaces it without a name clash.
    auto file = std::make_shared<spdlog::logger>("drive-file", std::move(sink));
    file->set_pattern("%Y-%m-%d %H:%M:%S.%e %l %v");
    file->flush_on(spdlog::level::info);  // the file is read after a crash
    s.file = std::move(file);
    s.filePath = path;
    return true;
  } catch (const spdlog::spdlog_ex& e) {
    if (error) *error = e.what();
    return false;
  }
}

std::string Log::FilePath() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return s.filePath;
}

}  // namespace engine
