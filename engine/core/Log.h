#pragma once
// Diagnostics at two levels, to the console (spdlog) and to a capture that tests and scripts read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  static void Info(std::string_view text);
  static void Error(std::string_view text);

  // The capture keeps the most recent lines (bounded) for tests and the script runner.
  static std::vector<LogLine> Captured();
  static bool Contains(std::string_view fragment);                   // any level
  static bool Contains(LogLevel level, std::string_view fragment);
  static size_t Count(LogLevel level, std::string_view fragment);
  static void ClearCapture();
  // Lines logged since the process started, and the captured ones among those after `mark` (a
  // value of Written()): what one call logged, however full the capture is.
  static uint64_t Written();
  static std::vector<LogLine> CapturedSince(uint64_t mark);
  static void SetConsole(bool on);  // tests and tools may silence the console
  // Every line from now on also goes to this file (appended), whatever the console does. False,
  // with the reason in `error`, when it cannot be opened; the log goes on without it.
  static bool SetFile(const std::string& path, std::string* error = nullptr);
  static std::string FilePath();  // "" when there is none
};

}  // namespace engine
