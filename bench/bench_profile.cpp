// The player profile: reads from the mirror, the odometer's write every frame, a burst of
// writes in one frame, and bare SQLite autocommit inserts of the same values for comparison.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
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

// A game-sized profile in a file, behind the engine as in play.
struct GameProfile {
  explicit GameProfile(const std::string& name) : prefs(TempDir() + "/" + name) {
    engine::Log::SetConsole(false);
    engine.SetPreferences(&prefs);
    ProfileStore::FirstTimeInit();
    ProfileStore::RunMigration();
    prefs.Commit();
  }
  ~GameProfile() { engine.SetPreferences(nullptr); }
  engine::Engine engine;
  engine::SqlitePreferences prefs;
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

// One frame of the odometer at 50 frames a second: a write, two reads, the end-of-frame commit.
void BM_OdometerFrame(benchmark::State& state) {
  GameProfile g("odometer.db");
  float km = 0;
  for (auto _ : state) {
    km += 0.0004f;
    ProfileStore::WriteFloat("km", km);
    benchmark::DoNotOptimize(ProfileStore::ReadFloat("km"));
    benchmark::DoNotOptimize(ProfileStore::ReadFloat("last_refill_km"));
    g.prefs.Commit();
  }
}
BENCHMARK(BM_OdometerFrame)->Unit(benchmark::kMicrosecond);

// 10,000 writes in one frame, then its commit.
void BM_BurstFrame(benchmark::State& state) {
  GameProfile g("burst.db");
  const auto& keys = BurstKeys();
  int32_t round = 0;
  for (auto _ : state) {
    ++round;  // new values each frame, so every write reaches the file
    for (int i = 0; i < kBurst; ++i) ProfileStore::WriteInt(keys[i], round * kBurst + i);
    g.prefs.Commit();
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_BurstFrame)->Unit(benchmark::kMillisecond);

// The same writes without our layer: one INSERT OR REPLACE per write, each its own transaction,
// in a file database with SQLite's defaults.
void BM_BareAutocommit(benchmark::State& state) {
  std::string path = TempDir() + "/bare.db";
  std::remove(path.c_str());
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO prefs(key, kind, value) VALUES(?1, 1, ?2)", -1, &insert, nullptr);
  const auto& keys = BurstKeys();
  int64_t n = 0;
  for (auto _ : state) {
    const std::string& key = keys[n % kBurst];
    sqlite3_bind_text(insert, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(insert, 2, static_cast<int>(n));
    if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_reset(insert);
    ++n;
  }
  sqlite3_finalize(insert);
  sqlite3_close(db);
}
BENCHMARK(BM_BareAutocommit)->Unit(benchmark::kMicrosecond);

double BurstWriteNs(const bench::Results& r) { return bench::Get(r, "BM_BurstFrame").realNsPerIter / kBurst; }

const bool kFigures = [] {
  bench::Figure("profile.read_us", "us", "under 0.2", [](const bench::Results& r) {
    return bench::Get(r, "BM_ProfileRead").realNsPerIter / 2 / 1000;
  });
  bench::Figure("profile.write_us", "us", "at least 10 times faster per write than bare autocommit",
                [](const bench::Results& r) { return BurstWriteNs(r) / 1000; });
  bench::Figure("profile.speedup_vs_autocommit", "x", "at least 10", [](const bench::Results& r) {
    return bench::Get(r, "BM_BareAutocommit").realNsPerIter / BurstWriteNs(r);
  });
  bench::Figure("profile.odometer_frame_us", "us", "under 200, 1% of a 50 Hz frame", [](const bench::Results& r) {
    return bench::Get(r, "BM_OdometerFrame").realNsPerIter / 1000;
  });
  return true;
}();

}  // namespace

DRIVE_BENCH_MAIN()
