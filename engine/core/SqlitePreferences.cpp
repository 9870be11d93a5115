#include "engine/core/SqlitePreferences.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>

#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Marks a file as ours, so another program's database is never read as a profile.
constexpr int32_t kApplicationId = 0x44525631;  // "DRV1"
constexpr int32_t kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 250;  // a `drive profile` run may hold the lock briefly

// Stored kind codes; the value column keeps its own SQLite type beside them.
constexpr int kStoredInt = 1;
constexpr int kStoredFloat = 2;
constexpr int kStoredText = 3;

constexpr const char* kMemory = ":memory:";

bool IsDamage(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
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
  if (path == kMemory) return path;
  std::string head = path.substr(0, 5);
  std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
  if (head == "file:") return "./" + path;
  return path;
}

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

}  // namespace

SqlitePreferences::SqlitePreferences(std::string path) : path_(std::move(path)) {
  std::string why;
  OpenResult r = OpenDatabase(why);
  if (r == OpenResult::Damaged) {
    CloseDatabase();
    mirror_.clear();
    if (!MoveAside()) {
      Log::Error("Profile " + path_ + " is unusable (" + why +
                 ") and could not be moved aside; playing on without saving");
      failing_ = true;
      return;
    }
    Log::Error("Profile " + path_ + " is unusable (" + why + "); moved aside to " + movedAside_ +
               " and starting a fresh profile");
    r = OpenDatabase(why);
  }
  if (r != OpenResult::Ok) {
    CloseDatabase();
    mirror_.clear();
    Log::Error("Profile " + path_ + " could not be opened (" + why + "); playing on without saving");
    failing_ = true;
  }
}

SqlitePreferences::~SqlitePreferences() {
  if (db_) {
    if (failing_)
      TryWriteBack();
    else
      Commit();
  }
  CloseDatabase();
}

std::string SqlitePreferences::DefaultPath() {
  fs::path base;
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
    base = homeDir.empty() ? fs::current_path(cwdError) : fs::path(homeDir) / ".local" / "share";
  }
  fs::path dir = base / "drive";
  std::error_code ec;
  bool made = fs::create_directories(dir, ec);
  if (ec)
    Log::Error("Could not create the profile folder " + dir.string() + ": " + ec.message());
  else if (made)
    fs::permissions(dir, fs::perms::owner_all, ec);  // the profile is the player's alone
  return (dir / "profile.db").string();
}

SqlitePreferences::OpenResult SqlitePreferences::OpenDatabase(std::string& why) {
  if (path_ != kMemory) {
    std::error_code ec;
    auto st = fs::status(path_, ec);
    if (!ec && fs::exists(st) && !fs::is_regular_file(st)) {
      why = "not a regular file";
      return OpenResult::Failed;
    }
  }
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  int rc = sqlite3_open_v2(FileNameForSqlite(path_).c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    return IsDamage(rc) ? OpenResult::Damaged : OpenResult::Failed;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  return CheckAndLoad(why);
}

SqlitePreferences::OpenResult SqlitePreferences::CheckAndLoad(std::string& why) {
  auto fail = [&](int rc) {
    why = sqlite3_errmsg(db_);
    return IsDamage(rc) ? OpenResult::Damaged : OpenResult::Failed;
  };

  {
    Statement check(db_, "PRAGMA quick_check");
    if (check.prepareResult() != SQLITE_OK) return fail(check.prepareResult());
    int rc = check.Step();
    if (rc != SQLITE_ROW) return fail(rc);
    std::string verdict = check.Text(0);
    if (verdict != "ok") {
      // The report runs over several lines; one log line is enough to say what was found.
      std::replace(verdict.begin(), verdict.end(), '\n', ' ');
      if (verdict.size() > 200) verdict = verdict.substr(0, 200) + "...";
      why = "damaged: " + verdict;
      return OpenResult::Damaged;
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
  if (int rc = pragmaInt("PRAGMA application_id", appId); rc != SQLITE_OK) return fail(rc);
  if (int rc = pragmaInt("PRAGMA user_version", version); rc != SQLITE_OK) return fail(rc);
  if (int rc = pragmaInt("SELECT count(*) FROM sqlite_schema", objects); rc != SQLITE_OK) return fail(rc);

  bool readOnly = sqlite3_db_readonly(db_, "main") == 1;
  if (appId == 0 && version == 0 && objects == 0) {
    // A new (or empty) file: give it our table. A read-only one stays empty; writes will say so.
    if (!readOnly) {
      if (!Exec("BEGIN") ||
          !Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID") ||
          !Exec(("PRAGMA application_id=" + std::to_string(kApplicationId)).c_str()) ||
          !Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str()) || !Exec("COMMIT")) {
        why = sqlite3_errmsg(db_);
        Exec("ROLLBACK");
        return OpenResult::Failed;
      }
    }
  } else {
    if (appId != kApplicationId || version != kSchemaVersion) {
      why = "not a profile of this game (application id " + std::to_string(appId) + ", version " +
            std::to_string(version) + ")";
      return OpenResult::Damaged;
    }
    Statement cols(db_, "SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid");
    std::vector<std::string> names;
    int rc;
    while ((rc = cols.Step()) == SQLITE_ROW) {
      names.push_back(cols.Text(0) + (sqlite3_column_int(cols.get(), 1) ? "*" : ""));
    }
    if (rc != SQLITE_DONE) return fail(rc);
    if (names != std::vector<std::string>{"key*", "kind", "value"}) {
      why = "the profile table has the wrong shape";
      return OpenResult::Damaged;
    }
  }

  if (!readOnly && path_ != kMemory) {
    // WAL keeps every committed frame through a kill; NORMAL skips the fsync per commit, which
    // only risks the last frames on power loss, never the file itself.
    Statement wal(db_, "PRAGMA journal_mode=WAL");
    int rc = wal.Step();
    if (rc != SQLITE_ROW) return fail(rc);
    if (wal.Text(0) != "wal") Log::Error("Profile " + path_ + " could not switch to WAL: " + wal.Text(0));
    Exec("PRAGMA synchronous=NORMAL");
  }

  if (objects != 0) {
    Statement rows(db_, "SELECT key, kind, value FROM prefs");
    if (rows.prepareResult() != SQLITE_OK) return fail(rows.prepareResult());
    int rc;
    while ((rc = rows.Step()) == SQLITE_ROW) {
      std::string key = rows.Text(0);
      int kind = sqlite3_column_int(rows.get(), 1);
      int type = sqlite3_column_type(rows.get(), 2);
      sqlite3_stmt* s = rows.get();
      if (kind == kStoredInt && type == SQLITE_INTEGER) {
        int64_t v = sqlite3_column_int64(s, 2);
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
          why = "integer out of range for " + key;
          return OpenResult::Damaged;
        }
        mirror_[key] = static_cast<int32_t>(v);
      } else if (kind == kStoredFloat && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
        mirror_[key] = static_cast<float>(sqlite3_column_double(s, 2));
      } else if (kind == kStoredFloat && type == SQLITE_NULL) {
        mirror_[key] = std::numeric_limits<float>::quiet_NaN();  // SQLite keeps a NaN as NULL
      } else if (kind == kStoredText && type == SQLITE_TEXT) {
        mirror_[key] = rows.Text(2);
      } else {
        why = "a value of unknown kind under " + key;
        return OpenResult::Damaged;
      }
    }
    if (rc != SQLITE_DONE) return fail(rc);
  }

  // The statements of the write path, prepared once. Keys and values are always parameters.
  const std::pair<sqlite3_stmt**, const char*> statements[] = {
      {&upsert_, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)"},
      {&begin_, "BEGIN"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
  };
  for (auto& [stmt, sql] : statements) {
    int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
    // A read-only file that was never a profile has no table to write into: the first write says so.
    if (rc != SQLITE_OK && !(readOnly && objects == 0)) return fail(rc);
  }
  return OpenResult::Ok;
}

bool SqlitePreferences::MoveAside() {
  std::string aside = path_ + ".corrupt-" + Timestamp();
  std::error_code ec;
  for (int n = 2; fs::exists(aside, ec); ++n) aside = path_ + ".corrupt-" + Timestamp() + "-" + std::to_string(n);
  if (std::rename(path_.c_str(), aside.c_str()) != 0) return false;
  // A log left beside the damaged file belongs to it and must not be replayed into the new one.
  if (fs::exists(path_ + "-wal", ec)) std::rename((path_ + "-wal").c_str(), (aside + "-wal").c_str());
  fs::remove(path_ + "-shm", ec);
  movedAside_ = aside;
  return true;
}

void SqlitePreferences::CloseDatabase() {
  for (sqlite3_stmt** s : {&upsert_, &begin_, &commit_, &rollback_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  inTransaction_ = false;
}

bool SqlitePreferences::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool SqlitePreferences::Contains(const std::string& key) const { return mirror_.find(key) != mirror_.end(); }

Preferences::Kind SqlitePreferences::KindOf(const std::string& key) const {
  auto it = mirror_.find(key);
  if (it == mirror_.end()) return Kind::None;
  switch (it->second.index()) {
    case 0: return Kind::Int;
    case 1: return Kind::Float;
    default: return Kind::Text;
  }
}

int32_t SqlitePreferences::GetInt(const std::string& key) const {
  auto it = mirror_.find(key);
  if (it == mirror_.end()) return 0;
  const auto* v = std::get_if<int32_t>(&it->second);
  return v ? *v : 0;
}

float SqlitePreferences::GetFloat(const std::string& key) const {
  auto it = mirror_.find(key);
  if (it == mirror_.end()) return 0.0f;
  const auto* v = std::get_if<float>(&it->second);
  return v ? *v : 0.0f;
}

std::string SqlitePreferences::GetText(const std::string& key) const {
  auto it = mirror_.find(key);
  if (it == mirror_.end()) return {};
  const auto* v = std::get_if<std::string>(&it->second);
  return v ? *v : std::string();
}

std::vector<std::string> SqlitePreferences::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(mirror_.size());
  for (auto& [k, v] : mirror_) keys.push_back(k);
  std::sort(keys.begin(), keys.end());
  return keys;
}

void SqlitePreferences::SetInt(const std::string& key, int32_t v) { Set(key, v); }
void SqlitePreferences::SetFloat(const std::string& key, float v) { Set(key, v); }
void SqlitePreferences::SetText(const std::string& key, const std::string& v) { Set(key, v); }

template <class T>
void SqlitePreferences::Set(const std::string& key, T v) {
  auto it = mirror_.find(key);
  if (it == mirror_.end()) {
    it = mirror_.emplace(key, std::move(v)).first;
  } else {
    const T* old = std::get_if<T>(&it->second);
    bool same;
    if constexpr (std::is_same_v<T, float>)
      same = old && std::bit_cast<uint32_t>(*old) == std::bit_cast<uint32_t>(v);
    else
      same = old && *old == v;
    if (same) return;  // e.g. a flag written at every start
    it->second = std::move(v);
  }
  // While failing, the mirror is the truth; the next write-back carries the change.
  if (!db_ || failing_) return;
  if (!BeginIfNeeded()) return;
  if (!WriteRow(key, it->second)) WriteFailed("saving " + key);
}

bool SqlitePreferences::WriteRow(const std::string& key, const Value& v) {
  if (!upsert_) return false;
  sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  if (const auto* i = std::get_if<int32_t>(&v)) {
    sqlite3_bind_int(upsert_, 2, kStoredInt);
    sqlite3_bind_int(upsert_, 3, *i);
  } else if (const auto* f = std::get_if<float>(&v)) {
    sqlite3_bind_int(upsert_, 2, kStoredFloat);
    sqlite3_bind_double(upsert_, 3, *f);
  } else {
    const auto& s = std::get<std::string>(v);
    sqlite3_bind_int(upsert_, 2, kStoredText);
    sqlite3_bind_text(upsert_, 3, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
  }
  int rc = sqlite3_step(upsert_);
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);  // the bound texts are not ours to keep
  return rc == SQLITE_DONE;
}

bool SqlitePreferences::BeginIfNeeded() {
  if (inTransaction_) return true;
  int rc = sqlite3_step(begin_);
  sqlite3_reset(begin_);
  if (rc != SQLITE_DONE) {
    WriteFailed("starting a save");
    return false;
  }
  inTransaction_ = true;
  return true;
}

void SqlitePreferences::WriteFailed(const std::string& what) {
  std::string reason = sqlite3_errmsg(db_);
  if (!sqlite3_get_autocommit(db_)) {
    sqlite3_step(rollback_);
    sqlite3_reset(rollback_);
  }
  inTransaction_ = false;
  commitsSinceFailure_ = 0;
  if (failing_) return;
  failing_ = true;
  Log::Error("Profile " + path_ + ": " + what + " failed (" + reason + "); playing on with unsaved changes");
}

void SqlitePreferences::Commit() {
  if (!db_) return;
  if (failing_) {
    if (++commitsSinceFailure_ >= kRetryEveryCommits) {
      commitsSinceFailure_ = 0;
      TryWriteBack();
    }
    return;
  }
  if (!inTransaction_) return;
  int rc = sqlite3_step(commit_);
  sqlite3_reset(commit_);
  if (rc != SQLITE_DONE) {
    WriteFailed("committing");
    return;
  }
  inTransaction_ = false;
}

void SqlitePreferences::TryWriteBack() {
  // The rolled-back frames are unknown by now, so the whole mirror goes back; a profile is small.
  bool ok = begin_ && sqlite3_step(begin_) == SQLITE_DONE;
  if (begin_) sqlite3_reset(begin_);
  for (auto it = mirror_.begin(); ok && it != mirror_.end(); ++it) ok = WriteRow(it->first, it->second);
  if (ok) {
    ok = sqlite3_step(commit_) == SQLITE_DONE;
    sqlite3_reset(commit_);
  }
  if (!ok) {
    if (!sqlite3_get_autocommit(db_) && rollback_) {
      sqlite3_step(rollback_);
      sqlite3_reset(rollback_);
    }
    return;
  }
  failing_ = false;
  inTransaction_ = false;
  Log::Info("Profile " + path_ + ": saving works again; every value is stored");
}

}  // namespace engine
