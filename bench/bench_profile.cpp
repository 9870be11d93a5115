// The player profile: reads from the mirror, the odometer's frame paced as play paces it, a
// burst of writes in one frame (on the main thread alone, and until the writer has committed
// it), the longest end of frame over many small frames, and bare SQLite doing the same writes
// with the same settings (WAL, synchronous NORMAL) and the same statements, in one transaction,
// and once one autocommit per write.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/figures.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SqlitePreferences.h"
#include "game/shell/ProfileStore.h"

using game::ProfileStore;

namespace {

constexpr int kBurst = 10000;

const std::string& TempDir() {
  static const std::string dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "drive-bench-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    std::string made = mkdtemp(buf.data()) ? buf.data() : tmpl;
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(TempDir(), ec);
    });
    return made;
  }();
  return dir;
}

const std::vector<std::string>& BurstKeys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k;
    for (int i = 0; i < kBurst; ++i) k.push_back("burst_key_" + std::to_string(i));
    return k;
  }();
  return keys;
}

// A game-sized profile in a file, owned by the engine as in play.
struct GameProfile {
  explicit GameProfile(const std::string& name) {
    engine::Log::SetConsole(false);
    auto owned = std::make_unique<engine::SqlitePreferences>(TempDir() + "/" + name);
    prefs = owned.get();
    engine.SetPreferences(std::move(owned));
    ProfileStore::FirstTimeInit();
    ProfileStore::RunMigration();
    prefs->Flush();
  }
  engine::Engine engine;
  engine::SqlitePreferences* prefs;
};

void BM_ProfileRead(benchmark::State& state) {
  GameProfile g("read.db");
  for (auto _ : state) {
    benchmark::DoNotOptimize(ProfileStore::ReadFloat("km"));
    benchmark::DoNotOptimize(ProfileStore::ReadInt("money"));
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_ProfileRead);

// One frame of the odometer as the main thread sees it (a write, two reads, the end-of-frame
// commit), paced at 50 frames a second as in play: between frames the thread sleeps out the rest
// of its 20 ms, so every frame pays the hand-over to a writer that went back to sleep, with cold
// caches, rather than the few nanoseconds of frames run back to back. Only the frame's own work
// is timed.
void BM_OdometerFrame(benchmark::State& state) {
  GameProfile g("odometer.db");
  using clock = std::chrono::steady_clock;
  constexpr auto kFrame = std::chrono::milliseconds(20);
  float km = 0;
  auto next = clock::now() + kFrame;
  for (auto _ : state) {
    auto start = clock::now();
    km += 0.0004f;
    ProfileStore::WriteFloat("km", km);
    benchmark::DoNotOptimize(ProfileStore::ReadFloat("km"));
    benchmark::DoNotOptimize(ProfileStore::ReadFloat("last_refill_km"));
    g.prefs->Commit();
    state.SetIterationTime(std::chrono::duration<double>(clock::now() - start).count());
    std::this_thread::sleep_until(next);
    next += kFrame;
  }
  g.prefs->Flush();
}
BENCHMARK(BM_OdometerFrame)->UseManualTime()->Iterations(250)->Unit(benchmark::kMicrosecond);

// 10,000 writes in one frame and its end-of-frame commit, on the main thread: the writer's work
// on them is left out of the time and finished before the next frame, while the main thread
// keeps running as a game's does (it never sleeps on the writer).
void BM_BurstMainThread(benchmark::State& state) {
  GameProfile g("burst-main.db");
  const auto& keys = BurstKeys();
  int32_t round = 0;
  for (auto _ : state) {
    ++round;  // new values each frame, so every write goes on to the file
    for (int i = 0; i < kBurst; ++i) ProfileStore::WriteInt(keys[i], round * kBurst + i);
    g.prefs->Commit();
    state.PauseTiming();
    while (g.prefs->savedFrames() < g.prefs->frames()) {
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_BurstMainThread)->Unit(benchmark::kMillisecond);

// Bare SQLite on our table, with our settings: WAL journal, synchronous NORMAL.
struct BareDb {
  explicit BareDb(const std::string& name) {
    std::string path = TempDir() + "/" + name;
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, ?2, ?3)", -1, &insert, nullptr);
    // The store's own multi-row statement, as many rows a step as it binds.
    std::string many = "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?, ?, ?)";
    for (int i = 1; i < kRows; ++i) many += ", (?, ?, ?)";
    sqlite3_prepare_v2(db, many.c_str(), -1, &insertMany, nullptr);
  }
  ~BareDb() {
    sqlite3_finalize(insert);
    sqlite3_finalize(insertMany);
    sqlite3_close(db);
  }
  static constexpr int kRows = engine::SqlitePreferencesWriter::kRowsPerStatement;
  // keys[first, first + count) with value base + i, kRows rows a statement and the rest one by one.
  bool WriteMany(const std::vector<std::string>& keys, int first, int count, int32_t base) {
    int i = 0;
    for (; i + kRows <= count; i += kRows) {
      for (int r = 0; r < kRows; ++r) {
        const std::string& key = keys[size_t(first + i + r)];
        sqlite3_bind_text(insertMany, 3 * r + 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(insertMany, 3 * r + 2, 1);
        sqlite3_bind_int(insertMany, 3 * r + 3, base + i + r);
      }
      int rc = sqlite3_step(insertMany);
      sqlite3_reset(insertMany);
      if (rc != SQLITE_DONE) return false;
    }
    for (; i < count; ++i)
      if (!Write(keys[size_t(first + i)], base + i)) return false;
    return true;
  }
  bool Write(const std::string& key, int value) {
    sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(insert, 2, 1);
    sqlite3_bind_int(insert, 3, value);
    int rc = sqlite3_step(insert);
    sqlite3_reset(insert);
    return rc == SQLITE_DONE;
  }
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* insertMany = nullptr;
};

// The same writes three ways, taken in turns within each iteration so that all three meet the
// same load on the machine: ours from the first write until the writer has committed them (the
// main thread's part and the writer's), bare SQLite in one transaction with the same multi-row
// statements ours uses, and bare SQLite with one autocommit per write (fewer of them: each costs
// a commit).
constexpr int kAutocommits = 1000;
void BM_SameWrites(benchmark::State& state) {
  GameProfile g("same-writes.db");
  BareDb transaction("bare-transaction.db");
  BareDb autocommit("bare-autocommit.db");
  const auto& keys = BurstKeys();
  using clock = std::chrono::steady_clock;
  auto since = [](clock::time_point start) {
    return std::chrono::duration<double, std::nano>(clock::now() - start).count();
  };
  double oursNs = 0, transactionNs = 0, autocommitNs = 0;
  int32_t round = 0;
  int64_t n = 0;
  for (auto _ : state) {
    ++round;  // new values each time, so every write reaches the file
    auto start = clock::now();
    for (int i = 0; i < kBurst; ++i) ProfileStore::WriteInt(keys[i], round * kBurst + i);
    g.prefs->Commit();
    g.prefs->WaitIdle();
    oursNs += since(start);

    start = clock::now();
    sqlite3_exec(transaction.db, "BEGIN", nullptr, nullptr, nullptr);
    if (!transaction.WriteMany(keys, 0, kBurst, round * kBurst)) state.SkipWithError(sqlite3_errmsg(transaction.db));
    if (sqlite3_exec(transaction.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
      state.SkipWithError("commit failed");
    transactionNs += since(start);

    start = clock::now();
    for (int i = 0; i < kAutocommits; ++i, ++n)
      if (!autocommit.Write(keys[n % kBurst], round * kBurst + i)) state.SkipWithError(sqlite3_errmsg(autocommit.db));
    autocommitNs += since(start);
  }
  double iterations = static_cast<double>(state.iterations());
  state.counters["ours_ns"] = oursNs / iterations / kBurst;
  state.counters["transaction_ns"] = transactionNs / iterations / kBurst;
  state.counters["autocommit_ns"] = autocommitNs / iterations / kAutocommits;
}
BENCHMARK(BM_SameWrites)->Iterations(40)->Unit(benchmark::kMillisecond);

// 10,000 frames back to back, each writing a few values as play does (the odometer, money, a
// rotating record, a text); the longest end-of-frame commit among them. The writer commits and
// checkpoints meanwhile.
constexpr int kStallFrames = 10000;
void BM_FrameStall(benchmark::State& state) {
  GameProfile g("stall.db");
  using clock = std::chrono::steady_clock;
  double longestMs = 0;
  for (auto _ : state) {
    for (int f = 0; f < kStallFrames; ++f) {
      ProfileStore::WriteFloat("km", f * 0.01f);
      ProfileStore::WriteInt("money", 10000 + f);
      ProfileStore::WriteInt("lap_" + std::to_string(f % 64), f);
      ProfileStore::WriteText("last_rewarded", "2026-01-01 12:00:" + std::to_string(f % 60));
      auto start = clock::now();
      g.prefs->Commit();
      longestMs = std::max(longestMs, std::chrono::duration<double, std::milli>(clock::now() - start).count());
    }
    g.prefs->Flush();
  }
  state.counters["longest_commit_ms"] = longestMs;
}
BENCHMARK(BM_FrameStall)->Iterations(1)->Unit(benchmark::kMillisecond);

double PerWriteNs(const bench::Results& r, const char* name) { return bench::Get(r, name).realNsPerIter / kBurst; }

const bool kFigures = [] {
  bench::Figure("profile.read_us", "us", "under 0.2", [](const bench::Results& r) {
    return bench::Get(r, "BM_ProfileRead").realNsPerIter / 2 / 1000;
  });
  // The main thread's share of a write: setting it and handing it over at the frame's end.
  bench::Figure("profile.write_us", "us", "at most 0.1 on the main thread",
                [](const bench::Results& r) { return PerWriteNs(r, "BM_BurstMainThread") / 1000; });
  // A write until it is in the file: the main thread's share plus the writer's commit of it.
  bench::Figure("profile.write_total_us", "us", "at most 1.1 x bare SQLite's write in one transaction",
                [](const bench::Results& r) {
                  return bench::Get(r, "BM_SameWrites/iterations:40").counters.at("ours_ns") / 1000;
                });
  // Bare autocommit per write over ours per write, both until the value is in the file.
  bench::Figure("profile.speedup_vs_autocommit", "x", "at least 10", [](const bench::Results& r) {
    const auto& c = bench::Get(r, "BM_SameWrites/iterations:40").counters;
    return c.at("autocommit_ns") / c.at("ours_ns");
  });
  // Ours per write over bare SQLite's with the same multi-row statements in one transaction:
  // what our layer (mirror, hand-over, writer thread) adds to SQLite's own work.
  bench::Figure("profile.overhead_ratio", "x", "at most 1.1", [](const bench::Results& r) {
    const auto& c = bench::Get(r, "BM_SameWrites/iterations:40").counters;
    return c.at("ours_ns") / c.at("transaction_ns");
  });
  bench::Figure("profile.frame_stall_ms", "ms", "at most 0.5", [](const bench::Results& r) {
    return bench::Get(r, "BM_FrameStall/iterations:1").counters.at("longest_commit_ms");
  });
  bench::Figure("profile.odometer_frame_us", "us", "under 200, 1% of a 50 Hz frame", [](const bench::Results& r) {
    return bench::Get(r, "BM_OdometerFrame/iterations:250/manual_time").realNsPerIter / 1000;
  });
  return true;
}();

}  // namespace

DRIVE_BENCH_MAIN()
