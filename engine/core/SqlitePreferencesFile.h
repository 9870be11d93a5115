#pragma once
// Finding, checking and recovering a profile file, and loading its rows into the mirror.
//
// For play (and `drive profile set`): a missing file becomes a new profile; only a file SQLite
// itself finds damaged (not a database, `PRAGMA quick_check` fails, our own table in another
// shape) is renamed to PATH + ".corrupt-<time>" and a fresh profile starts, under a lock on
// PATH + ".lock" and only for the very file found damaged. A sound database that is not a
// profile (no profile table, another application's id) or one of a newer version is refused and
// left as it is. A profile that can only be read is loaded and nothing is saved; when its WAL
// log has no shared index beside it and none can be made, it is read from a private copy.
//
// For reading (`drive profile dump`, `get`): nothing is created, moved or written, not even a
// lock file; what cannot be read as a profile is an error.
#include <string>

#include "engine/core/PreferencesMirror.h"

struct sqlite3;

namespace engine {

struct ProfileFileOpen {
  sqlite3* db = nullptr;   // open for writing with the profile table; null when not writable
  bool loaded = false;     // the file's values are in the mirror (an empty new one included)
  bool readOnly = false;   // loaded, and nothing will be saved
  std::string error;       // why it was not loaded, or why it is read-only
  std::string movedAside;  // where a damaged file went
};

enum class ProfileAccess { Play, Read };

// Loads PATH into mirror; logs what went wrong (one line) in play, nothing when reading.
ProfileFileOpen OpenProfileFile(const std::string& path, ProfileAccess access, PreferencesMirror& mirror);

// SQLite's names that are not files (":memory:", ""): the reason they are refused, else empty.
std::string SpecialProfileName(const std::string& path);

// $XDG_DATA_HOME/drive/profile.db, else $HOME/.local/share/drive/profile.db. With makeFolder,
// the drive folder (and .local/share under an existing home) is made; never a home or an XDG
// folder that is missing.
std::string DefaultProfilePath(bool makeFolder);

}  // namespace engine
