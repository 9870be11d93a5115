// The city at play. Three figures:
//  - city.frame_ms: one engine frame of the city (logic, physics, UI, the visibility pass, no
//    drawing) with the player's car, the chase camera, the driving screen and 30 traffic cars,
//    on the headless backend. Baseline (counter "bare_ms"): the same scene and frame with the
//    generated town switched off (its root object inactive), so the difference is what the
//    20,000-odd static objects cost a frame.
//  - city.load_ms: from the garage's launch (GarageController load_scene "Drive City") to the
//    city's first frame, wall time, through the loading screen as a player goes. Baseline
//    (counter "garage_ms"): loading the garage itself the same way.
//  - render.city_frame_ms: the city drawn in a 1280 x 720 window from the chase camera at the
//    crossing of the two central avenues, the software renderer on 2 threads (under xvfb-run).
//    Baseline (counter "town_off_ms"): the same frame with the town switched off. At the default
//    RenderQuality (full resolution, shadows, draw distance 1; the 4x multisampling asked is not
//    taken on the software rasteriser). Counters: the last frame's draw calls, triangles and
//    static chunks in view ("hidden": of those, behind nearer buildings), and the CPU time of every thread a frame (ours and the rasteriser's:
//    the work done, which a busy machine stretches less than the wall time).
//    DRIVE_BENCH_SCREENSHOT=FILE.png keeps the measured picture to look at.
// Until the game's car builder registers "NetVehicles/<name>", a stand-in car is registered
// under that path here, as the tests do.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <memory>

#include "bench/figures.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SqlitePreferences.h"
#include "game/Boot.h"
#include "game/ScriptHooks.h"
#include "game/garage/GarageController.h"
#include "game/garage/content/GarageContent.h"
#include "game/shell/ProfileStore.h"
#include "game/world/CarSpawn.h"
#include "platform/traffic/TrafficSystem.h"
#include "platform/vehicle/CarBuilder.h"
#include "platform/vehicle/ChaseCamera.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void RegisterStandInCars() {
  for (const std::string& name : game::content::GarageCarNames()) {
    const std::string path = "NetVehicles/" + name;
    if (engine::Resources::LoadTemplate(path)) continue;
    engine::Resources::RegisterTemplate(path, [name](engine::Scene& s, engine::Object* parent) {
      platform::CarBuild b;
      b.name = name;
      b.colliderName = "Collider";
      engine::Object* car = platform::BuildCar(s, b, parent);
      car->FindChild("Collider")->SetTag("Player");
      car->transform().SetLocalPosition({0, 0, 0});
      for (const char* type : {"NetworkObject", "WheelMapController", "CarCustomizationMap", "NavigatorPlayer"})
        car->AddComponentByName(type);
      return car;
    });
  }
}

// A fresh engine with the game, a returning player's profile in memory.
std::unique_ptr<engine::Engine> GameEngine() {
  engine::Log::SetConsole(false);
  auto e = std::make_unique<engine::Engine>();
  e->SetPreferences(std::make_unique<engine::SqlitePreferences>(":memory:"));
  game::RegisterAll();
  RegisterStandInCars();
  game::ProfileStore::WriteInt("tutorial_ended", 1);
  game::ProfileStore::WriteText("game_mode", "single");
  game::ProfileStore::WriteText("PlayerName", "Bench");
  return e;
}

// The player's car at the crossing of the central avenues, heading north into it.
void ToTheBusyCrossing() {
  engine::Object* car = game::LocalPlayerCar();
  if (!car) return;
  car->transform().SetPositionAndRotation({3.5f, 0.6f, -30}, engine::Quat(1, 0, 0, 0));
  if (auto* cam = engine::FindObjectOfType<platform::ChaseCamera>()) cam->SetPlayerCar(car);
}

void SetTown(bool on) {
  if (engine::Object* town = engine::Find("City")) town->SetActive(on);
}

void BM_CityFrame(benchmark::State& state) {
  double city = 0, bare = 0;
  int64_t frames = 0;
  size_t traffic = 0;
  for (auto _ : state) {
    auto e = GameEngine();
    engine::HeadlessRunner runner(*e);
    engine::SceneManager::LoadScene("Drive City");
    runner.RunFrames(2);
    ToTheBusyCrossing();
    runner.RunFrames(240);  // traffic spawned and under way
    if (auto* t = engine::FindObjectOfType<platform::TrafficSystem>()) traffic = t->cars().size();
    const int n = 300;
    auto t0 = Clock::now();
    runner.RunFrames(n);
    city += Ms(Clock::now() - t0);
    SetTown(false);
    runner.RunFrames(10);
    t0 = Clock::now();
    runner.RunFrames(n);
    bare += Ms(Clock::now() - t0);
    frames += n;
  }
  state.counters["city_ms"] = city / double(frames);
  state.counters["bare_ms"] = bare / double(frames);
  state.counters["traffic_cars"] = double(traffic);
}
BENCHMARK(BM_CityFrame)->Name("city_frame")->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CityLoad(benchmark::State& state) {
  double city = 0, garage = 0;
  int64_t loads = 0;
  for (auto _ : state) {
    auto e = GameEngine();
    engine::HeadlessRunner runner(*e);
    auto t0 = Clock::now();
    engine::SceneManager::LoadScene("Garage");
    runner.RunFrames(1);
    garage += Ms(Clock::now() - t0);
    runner.RunFrames(30);
    auto* garageController = engine::FindObjectOfType<game::GarageController>();
    if (!garageController) {
      state.SkipWithError("no garage controller");
      return;
    }
    t0 = Clock::now();
    garageController->load_scene("Drive City");
    runner.RunUntil([] { return engine::SceneManager::activeName() == "Drive City"; }, 60);
    runner.RunFrames(1);
    city += Ms(Clock::now() - t0);
    ++loads;
  }
  state.counters["load_ms"] = city / double(loads);
  state.counters["garage_ms"] = garage / double(loads);
}
BENCHMARK(BM_CityLoad)->Name("city_load")->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CityRender(benchmark::State& state) {
  setenv("LP_NUM_THREADS", "2", 1);  // the software renderer's threads, before GL starts
  auto e = GameEngine();
  engine::SdlOptions options;
  options.width = 1280, options.height = 720;
  auto backend = engine::SdlBackend::Create(options);
  if (!backend) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  engine::SdlBackend* window = backend.get();
  e->SetBackend(std::move(backend));
  engine::Application::SetTargetFrameRate(-1);
  engine::SceneManager::LoadScene("Drive City");
  for (int i = 0; i < 3; ++i) e->Frame(1.0 / 60.0);
  ToTheBusyCrossing();
  for (int i = 0; i < 20; ++i) e->Frame(1.0 / 60.0);
  auto cpu = [] {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
  };
  const double cpu0 = cpu();
  int64_t frames = 0;
  for (auto _ : state) e->Frame(1.0 / 60.0), ++frames;
  state.counters["all_threads_cpu_ms"] = (cpu() - cpu0) / double(std::max<int64_t>(1, frames));
  if (const char* shot = std::getenv("DRIVE_BENCH_SCREENSHOT")) window->Screenshot(shot);
  const auto drawn = window->lastDrawStats();
  state.counters["draws"] = double(drawn.drawCalls);
  state.counters["triangles"] = double(drawn.triangles);
  state.counters["chunks"] = double(drawn.chunks);
  state.counters["hidden"] = double(drawn.hiddenChunks);
  SetTown(false);
  for (int i = 0; i < 5; ++i) e->Frame(1.0 / 60.0);
  auto t0 = Clock::now();
  for (int i = 0; i < 20; ++i) e->Frame(1.0 / 60.0);
  state.counters["town_off_ms"] = Ms(Clock::now() - t0) / 20;
}
BENCHMARK(BM_CityRender)->Name("render_city_frame")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

double Counter(const bench::Results& r, const std::string& prefix, const std::string& counter) {
  for (const auto& [name, res] : r)
    if (name.rfind(prefix, 0) == 0) {
      auto it = res.counters.find(counter);
      if (it != res.counters.end()) return it->second;
      return res.realNsPerIter / 1e6;
    }
  return std::numeric_limits<double>::quiet_NaN();
}

const bool kFigures = [] {
  bench::Figure("city.frame_ms", "ms", "at most 1", [](const bench::Results& r) { return Counter(r, "city_frame", "city_ms"); });
  bench::Figure("city.load_ms", "ms", "at most 1000", [](const bench::Results& r) { return Counter(r, "city_load", "load_ms"); });
  bench::Figure("render.city_frame_ms", "ms", "at most 16.6",
                [](const bench::Results& r) { return Counter(r, "render_city_frame", "-"); });
  return true;
}();

}  // namespace

DRIVE_BENCH_MAIN()
