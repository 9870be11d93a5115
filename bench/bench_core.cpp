// Frame cost of many idle components: the whole engine frame divided by the component count,
// so every lifecycle call a component gets in a frame is included.
#include <benchmark/benchmark.h>

#include "bench/figures.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

namespace {

class Idle : public engine::Component {};

constexpr int kObjects = 10000;

void BM_IdleComponents(benchmark::State& state) {
  engine::Log::SetConsole(false);
  engine::Engine e;
  engine::HeadlessRunner runner(e);
  engine::SceneManager::Register("BenchIdle", 0, [](engine::Scene& s) {
    for (int i = 0; i < kObjects; ++i) s.CreateObject("Idle " + std::to_string(i))->AddComponent<Idle>();
  });
  engine::SceneManager::LoadScene("BenchIdle");
  runner.RunFrames(2);  // past the start calls
  for (auto _ : state) runner.RunFrames(1);
  state.counters["components"] = kObjects;
}
BENCHMARK(BM_IdleComponents)->Unit(benchmark::kMicrosecond);

const bool figures = [] {
  bench::Figure("core.component_call_ns", "ns", "at most 50", [](const bench::Results& r) {
    return bench::Get(r, "BM_IdleComponents").realNsPerIter / kObjects;
  });
  return true;
}();

}  // namespace

DRIVE_BENCH_MAIN()
