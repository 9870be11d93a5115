#pragma once
// Where the game writes its log, and what it says when it dies.
#include <string>

namespace drive {

// $XDG_STATE_HOME/drive/drive.log, else ~/.local/state/drive/drive.log. Folders are made only
// below a home or state folder that exists; "" when there is no such place.
std::string LogFilePath();

// Opens the log file (appending) and installs the handlers that, on an uncaught exception or a
// crash, print one line to stderr naming the log file. Returns the path in use ("" if none).
std::string StartLogFile();

// The line printed on a fatal error: "drive: fatal error: WHAT (the log is at PATH)".
std::string FatalLine(const std::string& what);

}  // namespace drive
