#include "engine/core/SqlitePreferencesFile.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SqlitePreferencesWriter.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using W = SqlitePreferencesWriter;

// Marks a file as ours, so another program's database is never read as a profile.
constexpr int32_t kApplicationId = 0x44525631;  // "DRV1"
constexpr int32_t kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 250;  // a `drive profile` run may hold the lock briefly

bool IsDamage(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// What a WAL file meets when its shared index cannot be made: a folder or file we may not write.
bool IsReadOnlyTrouble(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN;
}

std::string Timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// SQLite here is built to read "file:..." names as URIs with options; a profile path is a path.
std::string FileNameForSqlite(const std::string& path) {
  std::string head = path.substr(0, 5);
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
  if (head == "file:") return "./" + path;
  return path;
}

// The path as a URI that tells SQLite the file will not change, every byte outside the plain
// set percent-encoded, so no part of a path can read as an option.
std::string ImmutableUri(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out + "?immutable=1";
}

// A key as an error line shows it: quoted, with control and non-ASCII bytes as \xNN.
std::string Quoted(const std::string& key) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : key) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out + "\"";
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// flock on a file beside the profile; not held when that file cannot be made or opened.
class FileLock {
 public:
  FileLock(const std::string& path, int operation) {
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;
    int rc;
    while ((rc = flock(fd_, operation)) != 0 && errno == EINTR) {
    }
    held_ = rc == 0;
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  int prepareResult() const { return rc_; }
  int Step() { return stmt_ ? sqlite3_step(stmt_) : rc_; }
  sqlite3_stmt* get() const { return stmt_; }
  std::string Text(int col) const {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_OK;
};

struct FileId {
  unsigned long long dev = 0, ino = 0;
  bool valid = false;
  bool operator==(const FileId&) const = default;
};

FileId Identify(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino), true};
}

// A folder of our own for reading a copy; removed with everything in it.
class PrivateFolder {
 public:
  PrivateFolder() {
    std::error_code ec;
    std::string tmpl = (fs::temp_directory_path(ec) / "drive-profile-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) path_ = buf.data();
  }
  ~PrivateFolder() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

enum class Result { Ok, Damaged, Failed };

class Opener {
 public:
  Opener(const std::string& path, ProfileAccess access, PreferencesMirror& mirror)
      : path_(path), access_(access), mirror_(mirror) {}
  ~Opener() { Close(); }

  ProfileFileOpen Run() { return access_ == ProfileAccess::Read ? RunReading() : RunPlaying(); }

 private:
  ProfileFileOpen RunReading() {
    ProfileFileOpen out;
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
      out.error = std::string("there is no profile here (") + std::strerror(errno) + ")";
      return out;
    }
    if (!S_ISREG(st.st_mode)) {
      out.error = S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file";
      return out;
    }
    std::string why;
    Result r;
    if (Exists(path_ + "-wal") && Exists(path_ + "-shm")) {
      // A game may be playing on it: read through SQLite's own shared index, as it does.
      r = OpenAt(FileNameForSqlite(path_), SQLITE_OPEN_READONLY, false, why);
      if (r == Result::Failed && IsReadOnlyTrouble(lastError_)) r = OpenCopy(why);
    } else if (Exists(path_ + "-wal")) {
      r = OpenCopy(why);  // a log left by a crash: only a copy can replay it without writing
    } else {
      r = OpenAt(ImmutableUri(path_), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, false, why);
    }
    Close();
    if (r == Result::Ok && empty_) {
      r = Result::Failed;
      why = "not a profile (an empty database)";
    }
    if (r != Result::Ok) {
      mirror_.Clear();
      out.error = why;
      return out;
    }
    out.loaded = out.readOnly = true;
    return out;
  }

  ProfileFileOpen RunPlaying() {
    ProfileFileOpen out;
    auto giveUp = [&](const std::string& why, const std::string& line) {
      Close();
      mirror_.Clear();
      out.error = why;
      Log::Error(line);
      return out;
    };
    // A folder, a pipe or a device is never a profile; nothing is made beside it either.
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      std::string why = S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file";
      return giveUp(why, "Profile " + path_ + " could not be opened (" + why + "); playing on without saving");
    }

    const std::string lockPath = path_ + ".lock";
    std::string why;
    Result r;
    {
      // Shared: a damaged file is never moved aside while another start is still looking at it.
      FileLock shared(lockPath, LOCK_SH);
      r = OpenForPlay(why);
    }
    if (r == Result::Damaged) {
      Close();
      FileLock exclusive(lockPath, LOCK_EX);
      // Another start may have moved it aside and begun a fresh profile meanwhile: look again.
      r = OpenForPlay(why);
      if (r == Result::Damaged) {
        Close();
        FileId damaged = fileId_;
        // Only the very file found damaged goes, and only while no other start can look at it.
        bool moved = exclusive.held() && damaged.valid && Identify(path_) == damaged && MoveAside(out.movedAside);
        if (!moved)
          return giveUp(why + "; could not be moved aside", "Profile " + path_ + " is unusable (" + why +
                                                                ") and could not be moved aside; playing on without saving");
        Log::Error("Profile " + path_ + " is unusable (" + why + "); moved aside to " + out.movedAside +
                   " and starting a fresh profile");
        r = OpenForPlay(why);
      }
    }
    if (r != Result::Ok)
      return giveUp(why, "Profile " + path_ + " could not be opened (" + why + "); playing on without saving");
    out.loaded = true;
    if (readOnly_) {
      Close();  // every value is in the mirror, and nothing will be written
      out.readOnly = true;
      out.error = why;
      Log::Error("Profile " + path_ + " can only be read (" + why + "); progress will not be saved");
      return out;
    }
    out.db = db_;
    db_ = nullptr;
    return out;
  }

  Result OpenForPlay(std::string& why) {
    fileId_ = {};
    FileId before = Identify(path_);
    Result r = OpenAt(FileNameForSqlite(path_), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, true, why);
    if (r == Result::Failed && IsReadOnlyTrouble(lastError_)) {
      // A WAL profile in a folder we may not write cannot get its shared index. With no log
      // beside it every saved value is in the file itself, which can then be read as it stands;
      // with one, a private copy of both replays the log.
      Close();
      r = Exists(path_ + "-wal") ? OpenCopy(why) : OpenAt(ImmutableUri(path_), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, false, why);
    }
    if (r == Result::Ok && readOnly_)
      why = ::access(path_.c_str(), W_OK) == 0 ? "its folder is read-only" : "the file is read-only";
    FileId after = Identify(path_);
    if (before.valid && before == after) fileId_ = before;
    return r;
  }

  Result OpenAt(const std::string& name, int flags, bool write, std::string& why) {
    Close();
    mirror_.Clear();
    readOnly_ = false;
    int rc = sqlite3_open_v2(name.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
      lastError_ = rc;
      why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
      if (int e = db_ ? sqlite3_system_errno(db_) : 0) why += std::string(": ") + std::strerror(e);
      return IsDamage(rc) ? Result::Damaged : Result::Failed;
    }
    sqlite3_extended_result_codes(db_, 1);
    if (write) sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    Result r = CheckAndLoad(write, why);
    if (!write) readOnly_ = true;
    return r;
  }

  // The file and its log copied to a private folder and read there: the log replays into the
  // copy, and the player's files are never written.
  Result OpenCopy(std::string& why) {
    PrivateFolder folder;
    if (folder.path().empty()) {
      why = "its log " + path_ + "-wal cannot be read here, and no private copy could be made";
      return Result::Failed;
    }
    const std::string copy = folder.path() + "/profile.db";
    std::error_code ec;
    fs::copy_file(path_, copy, ec);
    if (!ec) fs::copy_file(path_ + "-wal", copy + "-wal", ec);
    if (ec) {
      why = "its log " + path_ + "-wal cannot be read here (copying: " + ec.message() + ")";
      return Result::Failed;
    }
    Result r = OpenAt(copy, SQLITE_OPEN_READWRITE, false, why);
    Close();  // before the folder goes
    return r;
  }

  Result CheckAndLoad(bool write, std::string& why) {
    lastError_ = SQLITE_OK;
    auto fail = [&](int rc) {
      lastError_ = rc;
      why = sqlite3_errmsg(db_);
      return IsDamage(rc) ? Result::Damaged : Result::Failed;
    };

    {
      Statement check(db_, "PRAGMA quick_check");
      if (check.prepareResult() != SQLITE_OK) return fail(check.prepareResult());
      int rc = check.Step();
      if (rc != SQLITE_ROW) return fail(rc);
      std::string verdict = check.Text(0);
      if (verdict != "ok") {
        // The report runs over several lines; one line is enough to say what was found.
        std::replace(verdict.begin(), verdict.end(), '\n', ' ');
        if (verdict.size() > 200) verdict = verdict.substr(0, 200) + "...";
        why = "damaged: " + verdict;
        return Result::Damaged;
      }
    }

    auto pragmaInt = [&](const char* sql, int64_t& out) {
      Statement s(db_, sql);
      int rc = s.Step();
      if (rc != SQLITE_ROW) return rc;
      out = sqlite3_column_int64(s.get(), 0);
      return SQLITE_OK;
    };
    int64_t appId = 0, version = 0, objects = 0;
    auto readHeader = [&] {
      if (int rc = pragmaInt("PRAGMA application_id", appId); rc != SQLITE_OK) return rc;
      if (int rc = pragmaInt("PRAGMA user_version", version); rc != SQLITE_OK) return rc;
      return pragmaInt("SELECT count(*) FROM sqlite_schema", objects);
    };
    if (int rc = readHeader(); rc != SQLITE_OK) return fail(rc);

    readOnly_ = !write || sqlite3_db_readonly(db_, "main") == 1;
    empty_ = appId == 0 && version == 0 && objects == 0;
    if (empty_ && !readOnly_) {
      // A new (or empty) file: give it our table. A read-only one simply stays empty.
      if (!CreateTable(why)) return Result::Failed;
      if (int rc = readHeader(); rc != SQLITE_OK) return fail(rc);
      empty_ = false;
    }
    if (!empty_) {
      if (appId == kApplicationId && version > kSchemaVersion) {
        // A later release's profile is the player's; it is left as it is, never moved aside.
        why = "made by a newer version of the game (version " + std::to_string(version) + ")";
        return Result::Failed;
      }
      if (appId != kApplicationId) {
        // Another program's database, sound as it is: not ours to move or change.
        why = "not a profile of this game (a database with application id " + std::to_string(appId) + ")";
        return Result::Failed;
      }
      if (version != kSchemaVersion) {
        why = "our profile with an unknown version " + std::to_string(version);
        return Result::Damaged;
      }
      Statement cols(db_, "SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid");
      std::vector<std::string> names;
      int rc;
      while ((rc = cols.Step()) == SQLITE_ROW) names.push_back(cols.Text(0) + (sqlite3_column_int(cols.get(), 1) ? "*" : ""));
      if (rc != SQLITE_DONE) return fail(rc);
      if (names != std::vector<std::string>{"key*", "kind", "value"}) {
        why = "the profile table has the wrong shape";
        return Result::Damaged;
      }
    }

    if (!readOnly_) {
      // WAL keeps every committed frame through a kill; NORMAL skips the fsync per commit, which
      // only risks the last frames on power loss, never the file itself.
      Statement wal(db_, "PRAGMA journal_mode=WAL");
      int rc = wal.Step();
      if (rc != SQLITE_ROW) return fail(rc);
      if (wal.Text(0) != "wal") Log::Error("Profile " + path_ + " could not switch to WAL: " + wal.Text(0));
      Exec("PRAGMA synchronous=NORMAL");
    }

    if (!empty_) {
      Statement rows(db_, "SELECT key, kind, value FROM prefs");
      if (rows.prepareResult() != SQLITE_OK) return fail(rows.prepareResult());
      int rc;
      while ((rc = rows.Step()) == SQLITE_ROW) LoadRow(rows.get());
      if (rc != SQLITE_DONE) return fail(rc);
    }
    return Result::Ok;
  }

  bool CreateTable(std::string& why) {
    auto failed = [&] {
      lastError_ = sqlite3_extended_errcode(db_);
      why = sqlite3_errmsg(db_);
      Exec("ROLLBACK");
      return false;
    };
    // IMMEDIATE: two starts on one new file must not both make the table.
    if (!Exec("BEGIN IMMEDIATE")) return failed();
    Statement count(db_, "SELECT count(*) FROM sqlite_schema");
    if (count.Step() != SQLITE_ROW) return failed();
    bool stillEmpty = sqlite3_column_int64(count.get(), 0) == 0;
    sqlite3_reset(count.get());
    if (stillEmpty &&
        (!Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID") ||
         !Exec(("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str()) ||
         !Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str())))
      return failed();
    if (!Exec("COMMIT")) return failed();
    return true;
  }

  void LoadRow(sqlite3_stmt* s) {
    auto* k = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    std::string key = k ? std::string(k, static_cast<size_t>(sqlite3_column_bytes(s, 0))) : std::string();
    int kind = sqlite3_column_int(s, 1);
    int type = sqlite3_column_type(s, 2);
    const char* bad = nullptr;
    if (kind == W::kStoredInt && type == SQLITE_INTEGER) {
      int64_t v = sqlite3_column_int64(s, 2);
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        bad = "an integer out of range";
      else
        mirror_.Load(key, static_cast<int32_t>(v));
    } else if (kind == W::kStoredFloat && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
      mirror_.Load(key, static_cast<float>(sqlite3_column_double(s, 2)));
    } else if (kind == W::kStoredFloat && type == SQLITE_NULL) {
      mirror_.Load(key, std::numeric_limits<float>::quiet_NaN());  // SQLite keeps a NaN as NULL
    } else if (kind == W::kStoredText && type == SQLITE_TEXT) {
      auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
      mirror_.Load(key, t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(s, 2))) : std::string());
    } else {
      bad = "a value of unknown kind";
    }
    // One bad row costs its own value only; the row stays in the file as it is.
    if (bad) Log::Error("Profile " + path_ + ": skipped the value of " + Quoted(key) + " (" + bad + ")");
  }

  bool MoveAside(std::string& aside) {
    aside = path_ + ".corrupt-" + Timestamp();
    for (int n = 2; Exists(aside); ++n) aside = path_ + ".corrupt-" + Timestamp() + "-" + std::to_string(n);
    if (std::rename(path_.c_str(), aside.c_str()) != 0) return false;
    // A log left beside the damaged file belongs to it and must not be replayed into the new one.
    if (Exists(path_ + "-wal")) std::rename((path_ + "-wal").c_str(), (aside + "-wal").c_str());
    std::error_code ec;
    fs::remove(path_ + "-shm", ec);
    return true;
  }

  void Close() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  bool Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

  const std::string& path_;
  ProfileAccess access_;
  PreferencesMirror& mirror_;
  sqlite3* db_ = nullptr;
  bool readOnly_ = false;
  bool empty_ = false;
  int lastError_ = 0;  // the SQLite code of the last failed step
  FileId fileId_;      // the file last examined by OpenForPlay, when it stayed the same throughout
};

}  // namespace

ProfileFileOpen OpenProfileFile(const std::string& path, ProfileAccess access, PreferencesMirror& mirror) {
  return Opener(path, access, mirror).Run();
}

std::string SpecialProfileName(const std::string& path) {
  if (path.empty()) return "an empty name is a temporary database to SQLite, not a file";
  if (path == ":memory:") return "\":memory:\" is a database in memory to SQLite, not a file";
  return "";
}

std::string DefaultProfilePath(bool makeFolder) {
  fs::path base;
  bool underHome = false;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Relative values are invalid by the XDG rules and would depend on the working directory.
  if (xdg && xdg[0] == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    std::string homeDir = home && home[0] == '/' ? home : "";
    if (homeDir.empty()) {
      if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') homeDir = pw->pw_dir;
    }
    std::error_code cwdError;
    base = homeDir.empty() ? fs::current_path(cwdError) : fs::path(homeDir);
    underHome = !homeDir.empty();
  }
  fs::path dir = (underHome ? base / ".local" / "share" : base) / "drive";
  if (!makeFolder) return (dir / "profile.db").string();
  std::error_code ec;
  // A home or data folder that is missing is a broken setting, not ours to make.
  if (!fs::is_directory(base, ec)) {
    Log::Error("Could not create the profile folder " + dir.string() + ": " + base.string() + " does not exist");
    return (dir / "profile.db").string();
  }
  bool made = fs::create_directories(dir, ec);
  if (ec)
    Log::Error("Could not create the profile folder " + dir.string() + ": " + ec.message());
  else if (made)
    fs::permissions(dir, fs::perms::owner_all, ec);  // the profile is the player's alone
  return (dir / "profile.db").string();
}

}  // namespace engine
