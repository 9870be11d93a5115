#include "engine/core/SqlitePreferences.h"

#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <string_view>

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

}  // namespace

SqlitePreferences::SqlitePreferences(std::string path) : path_(std::move(path)) {
  if (path_ == kMemory) return;  // the mirror is the whole store
  Open();
  if (db_) writer_ = std::thread([this] { WriterMain(); });
}

SqlitePreferences::~SqlitePreferences() {
  if (writer_.joinable()) {
    Flush();
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    writer_.join();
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

SqlitePreferences::FileId SqlitePreferences::Identify(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino), true};
}

void SqlitePreferences::Open() {
  auto giveUp = [&](const std::string& why, const std::string& line) {
    CloseDatabase();
    mirror_.Clear();
    openError_ = why;
    failing_ = true;
    Log::Error(line);
  };
  // A folder, a pipe or a device is never a profile; nothing is made beside it either.
  struct stat st {};
  if (::stat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    std::string why = S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file";
    giveUp(why, "Profile " + path_ + " could not be opened (" + why + "); playing on without saving");
    return;
  }

  const std::string lockPath = path_ + ".lock";
  std::string why;
  OpenResult r;
  {
    // Shared: a damaged file is never moved aside while another start is still looking at it.
    FileLock shared(lockPath, LOCK_SH);
    r = OpenDatabase(why);
  }
  if (r == OpenResult::Damaged) {
    CloseDatabase();
    FileLock exclusive(lockPath, LOCK_EX);
    // Another start may have moved it aside and begun a fresh profile meanwhile: look again.
    r = OpenDatabase(why);
    if (r == OpenResult::Damaged) {
      CloseDatabase();
      FileId damaged = fileId_;
      // Only the very file found damaged goes, and only while no other start can look at it.
      bool moved = exclusive.held() && damaged.valid && Identify(path_) == damaged && MoveAside();
      if (!moved) {
        giveUp(why + "; could not be moved aside",
               "Profile " + path_ + " is unusable (" + why +
                   ") and could not be moved aside; playing on without saving");
        return;
      }
      Log::Error("Profile " + path_ + " is unusable (" + why + "); moved aside to " + movedAside_ +
                 " and starting a fresh profile");
      r = OpenDatabase(why);
    }
  }
  if (r != OpenResult::Ok) {
    giveUp(why, "Profile " + path_ + " could not be opened (" + why + "); playing on without saving");
    return;
  }
  if (readOnly_) {
    CloseDatabase();  // every value is in the mirror, and nothing will be written
    failing_ = true;
    Log::Error("Profile " + path_ + " can only be read (" + why + "); progress will not be saved");
  }
}

SqlitePreferences::OpenResult SqlitePreferences::OpenDatabase(std::string& why) {
  mirror_.Clear();
  readOnly_ = false;
  fileId_ = {};
  FileId before = Identify(path_);
  int rc = sqlite3_open_v2(FileNameForSqlite(path_).c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    if (int e = db_ ? sqlite3_system_errno(db_) : 0) why += std::string(": ") + std::strerror(e);
    return IsDamage(rc) ? OpenResult::Damaged : OpenResult::Failed;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  OpenResult r = CheckAndLoad(why);
  if (r == OpenResult::Failed && IsReadOnlyTrouble(lastError_)) {
    // A WAL profile in a folder we may not write cannot get its shared index. With no log
    // beside it every saved value is in the file itself, which can then be read as it stands.
    CloseDatabase();
    mirror_.Clear();
    std::error_code ec;
    if (fs::exists(path_ + "-wal", ec))
      why += "; its log " + path_ + "-wal cannot be read here";
    else
      r = OpenImmutable(why);
  }
  if (r == OpenResult::Ok && readOnly_)
    why = ::access(path_.c_str(), W_OK) == 0 ? "its folder is read-only" : "the file is read-only";
  FileId after = Identify(path_);
  if (before.valid && before == after) fileId_ = before;
  return r;
}

SqlitePreferences::OpenResult SqlitePreferences::OpenImmutable(std::string& why) {
  int rc = sqlite3_open_v2(ImmutableUri(path_).c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  if (rc != SQLITE_OK) {
    why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    return IsDamage(rc) ? OpenResult::Damaged : OpenResult::Failed;
  }
  sqlite3_extended_result_codes(db_, 1);
  OpenResult r = CheckAndLoad(why);
  readOnly_ = true;
  return r;
}

SqlitePreferences::OpenResult SqlitePreferences::CheckAndLoad(std::string& why) {
  lastError_ = SQLITE_OK;
  auto fail = [&](int rc) {
    lastError_ = rc;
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
  auto readHeader = [&] {
    if (int rc = pragmaInt("PRAGMA application_id", appId); rc != SQLITE_OK) return rc;
    if (int rc = pragmaInt("PRAGMA user_version", version); rc != SQLITE_OK) return rc;
    return pragmaInt("SELECT count(*) FROM sqlite_schema", objects);
  };
  if (int rc = readHeader(); rc != SQLITE_OK) return fail(rc);

  readOnly_ = sqlite3_db_readonly(db_, "main") == 1;
  if (appId == 0 && version == 0 && objects == 0 && !readOnly_) {
    // A new (or empty) file: give it our table. A read-only one simply stays empty.
    if (!CreateTable(why)) return OpenResult::Failed;
    if (int rc = readHeader(); rc != SQLITE_OK) return fail(rc);
  }
  bool empty = appId == 0 && version == 0 && objects == 0;
  if (!empty) {
    if (appId == kApplicationId && version > kSchemaVersion) {
      // A later release's profile is the player's; it is left as it is, never moved aside.
      why = "made by a newer version of the game (version " + std::to_string(version) + ")";
      return OpenResult::Failed;
    }
    if (appId != kApplicationId || version != kSchemaVersion) {
      why = "not a profile of this game (application id " + std::to_string(appId) + ", version " +
            std::to_string(version) + ")";
      return OpenResult::Damaged;
    }
    Statement cols(db_, "SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid");
    std::vector<std::string> names;
    int rc;
    while ((rc = cols.Step()) == SQLITE_ROW)
      names.push_back(cols.Text(0) + (sqlite3_column_int(cols.get(), 1) ? "*" : ""));
    if (rc != SQLITE_DONE) return fail(rc);
    if (names != std::vector<std::string>{"key*", "kind", "value"}) {
      why = "the profile table has the wrong shape";
      return OpenResult::Damaged;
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

  if (!empty) {
    Statement rows(db_, "SELECT key, kind, value FROM prefs");
    if (rows.prepareResult() != SQLITE_OK) return fail(rows.prepareResult());
    int rc;
    while ((rc = rows.Step()) == SQLITE_ROW) LoadRow(rows.get());
    if (rc != SQLITE_DONE) return fail(rc);
  }

  if (readOnly_) return OpenResult::Ok;
  // The statements of the write path, prepared once. Keys and values are always parameters.
  std::string many = "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?, ?, ?)";
  for (int i = 1; i < kRowsPerStatement; ++i) many += ", (?, ?, ?)";
  const std::pair<sqlite3_stmt**, const char*> statements[] = {
      {&upsert_, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?, ?, ?)"},
      {&upsertMany_, many.c_str()},
      {&begin_, "BEGIN"},
      {&commit_, "COMMIT"},
      {&rollback_, "ROLLBACK"},
  };
  for (auto& [stmt, sql] : statements) {
    int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
  }
  return OpenResult::Ok;
}

bool SqlitePreferences::CreateTable(std::string& why) {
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

void SqlitePreferences::LoadRow(sqlite3_stmt* s) {
  auto* k = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
  std::string key = k ? std::string(k, static_cast<size_t>(sqlite3_column_bytes(s, 0))) : std::string();
  int kind = sqlite3_column_int(s, 1);
  int type = sqlite3_column_type(s, 2);
  auto put = [&](Value v) {
    if (Entry* e = mirror_.Find(key))
      e->value = std::move(v);
    else
      mirror_.Insert(key, std::move(v));
  };
  const char* bad = nullptr;
  if (kind == kStoredInt && type == SQLITE_INTEGER) {
    int64_t v = sqlite3_column_int64(s, 2);
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
      bad = "an integer out of range";
    else
      put(static_cast<int32_t>(v));
  } else if (kind == kStoredFloat && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
    put(static_cast<float>(sqlite3_column_double(s, 2)));
  } else if (kind == kStoredFloat && type == SQLITE_NULL) {
    put(std::numeric_limits<float>::quiet_NaN());  // SQLite keeps a NaN as NULL
  } else if (kind == kStoredText && type == SQLITE_TEXT) {
    auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
    put(t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(s, 2))) : std::string());
  } else {
    bad = "a value of unknown kind";
  }
  // One bad row costs its own value only; the row stays in the file as it is.
  if (bad) Log::Error("Profile " + path_ + ": skipped the value of " + Quoted(key) + " (" + bad + ")");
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
  for (sqlite3_stmt** s : {&upsert_, &upsertMany_, &begin_, &commit_, &rollback_}) {
    sqlite3_finalize(*s);
    *s = nullptr;
  }
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool SqlitePreferences::Exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// ---- the mirror ------------------------------------------------------------------------------

namespace {
uint64_t HashKey(const std::string& key) { return std::hash<std::string_view>{}(key); }
}  // namespace

SqlitePreferences::Mirror::Mirror() : slots_(1024, 0) {}
SqlitePreferences::Mirror::~Mirror() = default;

SqlitePreferences::Entry* SqlitePreferences::Mirror::Find(const std::string& key) const {
  uint64_t h = HashKey(key);
  uint64_t tag = h >> 32;
  size_t mask = slots_.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    uint64_t slot = slots_[i];
    if (slot == 0) return nullptr;
    if (slot >> 32 == tag) {
      Entry& e = (*this)[(slot & 0xffffffffu) - 1];
      if (e.key == key) return &e;
    }
  }
}

SqlitePreferences::Entry& SqlitePreferences::Mirror::Insert(const std::string& key, Value v) {
  if ((size_ + 1) * 2 > slots_.size()) {
    // Kept at most half full, so a probe ends soon.
    slots_.assign(slots_.size() * 2, 0);
    for (size_t i = 0; i < size_; ++i) Place(HashKey((*this)[i].key), i);
  }
  if ((size_ & (kChunk - 1)) == 0) chunks_.push_back(std::make_unique<Entry[]>(kChunk));
  Entry& e = (*this)[size_];
  e.key = key;
  e.value = std::move(v);
  e.dirty = false;
  Place(HashKey(key), size_);
  ++size_;
  return e;
}

void SqlitePreferences::Mirror::Place(uint64_t hash, size_t index) {
  size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = (hash >> 32) << 32 | (uint64_t(index) + 1);
}

void SqlitePreferences::Mirror::Clear() {
  chunks_.clear();
  slots_.assign(1024, 0);
  size_ = 0;
}

// ---- reads and writes: main thread -----------------------------------------------------------

bool SqlitePreferences::Contains(const std::string& key) const { return mirror_.Find(key) != nullptr; }

Preferences::Kind SqlitePreferences::KindOf(const std::string& key) const {
  const Entry* e = mirror_.Find(key);
  if (!e) return Kind::None;
  switch (e->value.index()) {
    case 0: return Kind::Int;
    case 1: return Kind::Float;
    default: return Kind::Text;
  }
}

int32_t SqlitePreferences::GetInt(const std::string& key) const {
  const Entry* e = mirror_.Find(key);
  const auto* v = e ? std::get_if<int32_t>(&e->value) : nullptr;
  return v ? *v : 0;
}

float SqlitePreferences::GetFloat(const std::string& key) const {
  const Entry* e = mirror_.Find(key);
  const auto* v = e ? std::get_if<float>(&e->value) : nullptr;
  return v ? *v : 0.0f;
}

std::string SqlitePreferences::GetText(const std::string& key) const {
  const Entry* e = mirror_.Find(key);
  const auto* v = e ? std::get_if<std::string>(&e->value) : nullptr;
  return v ? *v : std::string();
}

std::vector<std::string> SqlitePreferences::Keys() const {
  std::vector<std::string> keys;
  keys.reserve(mirror_.size());
  for (size_t i = 0; i < mirror_.size(); ++i) keys.push_back(mirror_[i].key);
  std::sort(keys.begin(), keys.end());
  return keys;
}

void SqlitePreferences::SetInt(const std::string& key, int32_t v) { Set(key, v); }
void SqlitePreferences::SetFloat(const std::string& key, float v) { Set(key, v); }
void SqlitePreferences::SetText(const std::string& key, const std::string& v) { Set(key, v); }

template <class T>
void SqlitePreferences::Set(const std::string& key, T v) {
  Entry* e = mirror_.Find(key);
  if (!e) {
    e = &mirror_.Insert(key, Value(std::move(v)));
  } else {
    const T* old = std::get_if<T>(&e->value);
    bool same;
    if constexpr (std::is_same_v<T, float>)
      same = old && std::bit_cast<uint32_t>(*old) == std::bit_cast<uint32_t>(v);
    else
      same = old && *old == v;
    if (same) return;  // e.g. a flag written at every start
    e->value = std::move(v);
  }
  // A key written many times in a frame is saved once, with its last value.
  if (!e->dirty && writer_.joinable()) {
    e->dirty = true;
    dirty_.push_back(e);
  }
}

void SqlitePreferences::Add(Batch& out, Entry& e) {
  e.dirty = false;
  switch (e.value.index()) {
    case 0: out.writes.push_back({&e.key, std::bit_cast<uint32_t>(*std::get_if<int32_t>(&e.value)), kStoredInt}); break;
    case 1: out.writes.push_back({&e.key, std::bit_cast<uint32_t>(*std::get_if<float>(&e.value)), kStoredFloat}); break;
    default:
      out.writes.push_back({&e.key, static_cast<uint32_t>(out.texts.size()), kStoredText});
      out.texts.push_back(*std::get_if<std::string>(&e.value));
  }
}

void SqlitePreferences::TakeDirty(Batch& out) {
  out.writes.clear();
  out.texts.clear();
  out.writes.reserve(dirty_.size());
  for (Entry* e : dirty_) Add(out, *e);
  dirty_.clear();
  out.frames = frames_;
  out.writeBack = false;
}

void SqlitePreferences::TakeWholeMirror(Batch& out) {
  // The frames that failed are unknown by now, so the whole mirror goes back; a profile is small.
  out.writes.clear();
  out.texts.clear();
  out.writes.reserve(mirror_.size());
  for (size_t i = 0; i < mirror_.size(); ++i) Add(out, mirror_[i]);
  dirty_.clear();
  out.frames = frames_;
  out.writeBack = true;
}

void SqlitePreferences::Hand(Batch& batch) {
  {
    std::lock_guard lock(mutex_);
    std::swap(slot_, batch);
    slotFull_.store(true, std::memory_order_release);
  }
  wake_.notify_one();
}

void SqlitePreferences::Commit() {
  ++frames_;
  if (!writer_.joinable()) return;
  // The writer is still on an earlier frame: this frame's writes stay marked and go with the next.
  if (slotFull_.load(std::memory_order_acquire)) return;
  if (failing_.load(std::memory_order_acquire)) {
    if (++commitsSinceFailure_ < kRetryEveryCommits) return;
    commitsSinceFailure_ = 0;
    TakeWholeMirror(outgoing_);
  } else {
    commitsSinceFailure_ = 0;
    if (dirty_.empty()) return;
    TakeDirty(outgoing_);
  }
  Hand(outgoing_);
}

bool SqlitePreferences::Flush() {
  if (!writer_.joinable()) return !failing_.load(std::memory_order_acquire);
  bool triedWriteBack = false;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!slotFull_.load(std::memory_order_relaxed)) {
      bool handed = false;
      if (failing_.load(std::memory_order_acquire)) {
        if (!busy_ && !triedWriteBack) {
          triedWriteBack = true;
          TakeWholeMirror(outgoing_);
          handed = true;
        }
      } else if (!dirty_.empty()) {
        TakeDirty(outgoing_);
        handed = true;
      }
      if (handed) {
        std::swap(slot_, outgoing_);
        slotFull_.store(true, std::memory_order_release);
        wake_.notify_one();
        continue;
      }
      if (!busy_) break;
    }
    idle_.wait(lock);
  }
  return !failing_.load(std::memory_order_acquire);
}

void SqlitePreferences::WaitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return !slotFull_.load(std::memory_order_relaxed) && !busy_; });
}

uint64_t SqlitePreferences::savedFrames() {
  if (!writer_.joinable()) return failing_.load() ? 0 : frames_;
  std::lock_guard lock(mutex_);
  if (!slotFull_.load(std::memory_order_relaxed) && !busy_ && dirty_.empty() && !failing_.load()) return frames_;
  return savedFrames_;
}

// ---- the writer thread ------------------------------------------------------------------------

void SqlitePreferences::WriterMain() {
  pthread_setname_np(pthread_self(), "prefs-writer");  // so a profiler or debugger tells it apart
  Batch work;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return slotFull_.load(std::memory_order_relaxed) || stop_; });
    if (!slotFull_.load(std::memory_order_relaxed)) return;  // stopped with nothing left
    std::swap(work, slot_);
    slotFull_.store(false, std::memory_order_release);
    busy_ = true;
    lock.unlock();
    idle_.notify_all();  // a Flush may hand on the next batch while this one is saved
    bool saved = Save(work);
    uint64_t frames = work.frames;
    work.writes.clear();
    work.texts.clear();
    lock.lock();
    if (saved) savedFrames_ = std::max(savedFrames_, frames);
    busy_ = false;
    idle_.notify_all();
  }
}

bool SqlitePreferences::Step(sqlite3_stmt* s) {
  int rc = sqlite3_step(s);
  sqlite3_reset(s);
  return rc == SQLITE_DONE;
}

bool SqlitePreferences::Save(const Batch& batch) {
  // While failing, the mirror is the truth; the next write-back carries every change.
  if (failing_.load(std::memory_order_acquire) && !batch.writeBack) return false;
  if (!Step(begin_)) {
    WriteFailed("starting a save");
    return false;
  }
  if (!WriteRows(batch)) {
    WriteFailed("saving " + std::to_string(batch.writes.size()) + " values");
    return false;
  }
  // SQLite's automatic checkpoint runs inside this commit: here, on the writer, not in a frame.
  if (!Step(commit_)) {
    WriteFailed("committing");
    return false;
  }
  if (batch.writeBack && failing_.load(std::memory_order_acquire)) {
    failing_.store(false, std::memory_order_release);
    Log::Info("Profile " + path_ + ": saving works again; every value is stored");
  }
  return true;
}

void SqlitePreferences::BindRow(sqlite3_stmt* s, int first, const Write& w, const Batch& batch) {
  const std::string& key = *w.key;
  sqlite3_bind_text(s, first, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  sqlite3_bind_int(s, first + 1, w.kind);
  if (w.kind == kStoredInt) {
    sqlite3_bind_int(s, first + 2, std::bit_cast<int32_t>(w.bits));
  } else if (w.kind == kStoredFloat) {
    sqlite3_bind_double(s, first + 2, std::bit_cast<float>(w.bits));
  } else {
    const std::string& text = batch.texts[w.bits];
    sqlite3_bind_text(s, first + 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }
}

bool SqlitePreferences::WriteRows(const Batch& batch) {
  // Several rows a statement: a batch holds each key once, and SQLite's cost is mostly per step.
  // Every parameter is bound afresh before each step, so texts bound earlier are never read again.
  const std::vector<Write>& writes = batch.writes;
  size_t i = 0;
  for (; i + kRowsPerStatement <= writes.size(); i += kRowsPerStatement) {
    for (int r = 0; r < kRowsPerStatement; ++r)
      BindRow(upsertMany_, 3 * r + 1, writes[i + static_cast<size_t>(r)], batch);
    if (!Step(upsertMany_)) return false;
  }
  for (; i < writes.size(); ++i) {
    BindRow(upsert_, 1, writes[i], batch);
    if (!Step(upsert_)) return false;
  }
  return true;
}

void SqlitePreferences::WriteFailed(const std::string& what) {
  std::string reason = sqlite3_errmsg(db_);
  if (!sqlite3_get_autocommit(db_)) Step(rollback_);
  if (failing_.exchange(true, std::memory_order_acq_rel)) return;
  Log::Error("Profile " + path_ + ": " + what + " failed (" + reason + "); playing on with unsaved changes");
}

}  // namespace engine
