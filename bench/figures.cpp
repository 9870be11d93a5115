/*
 * Collects benchmark results by name while the console reporter prints them, then turns them into
 * goal figures. Figure fills one shared list, possibly from static initialisers before main. Main
 * runs the benchmarks through a Recorder, then passes its results to each callback, which can read
 * them with Get.
 */
#include "bench/figures.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {
namespace {

struct FigureDef {
  std::string name, unit, goal;
  std::function<double(const Results&)> compute;
};

// Built on first use, so a Figure call from another source file's static initialiser finds the
// list ready.
std::vector<FigureDef>& Figures() {
  static std::vector<FigureDef> f;
  return f;
}

class Recorder : public benchmark::ConsoleReporter {
 public:
  Results results;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      // Failed runs and aggregates such as a mean or median are not stored.
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      Result r;
      // The adjusted time is per iteration in the benchmark's own unit: 250 in microseconds
      // becomes 250 * 1e3 = 250000 ns.
      r.realNsPerIter = run.GetAdjustedRealTime() * Mult(run.time_unit);
      r.cpuNsPerIter = run.GetAdjustedCPUTime() * Mult(run.time_unit);
      for (const auto& [k, c] : run.counters) r.counters[k] = c.value;
      results[run.benchmark_name()] = r;
    }
  }

 private:
  static double Mult(benchmark::TimeUnit u) {
    switch (u) {
      case benchmark::kSecond: return 1e9;
      case benchmark::kMillisecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      default: return 1;
    }
  }
};

}  // namespace

void Figure(std::string name, std::string unit, std::string goal,
            std::function<double(const Results&)> compute) {
  Figures().push_back({std::move(name), std::move(unit), std::move(goal), std::move(compute)});
}

const Result& Get(const Results& r, const std::string& runName) {
  auto it = r.find(runName);
  if (it == r.end()) {
    std::fprintf(stderr, "bench: no result named '%s'\n", runName.c_str());
    // Ends the process, so later figures are not printed; filtering out a needed benchmark is
    // enough to get here.
    std::exit(1);
  }
  return it->second;
}

int Main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Recorder rec;
  benchmark::RunSpecifiedBenchmarks(&rec);
  benchmark::Shutdown();
  std::FILE* out = nullptr;
  if (const char* path = std::getenv("DRIVE_FIGURES")) out = std::fopen(path, "a");
  for (const auto& f : Figures()) {
    double v = f.compute(rec.results);
    std::printf("%s: %.4g %s (goal: %s)\n", f.name.c_str(), v, f.unit.c_str(), f.goal.c_str());
    if (out) std::fprintf(out, "%s: %.4g %s (goal: %s)\n", f.name.c_str(), v, f.unit.c_str(), f.goal.c_str());
  }
  if (out) std::fclose(out);
  return 0;
}

}  // namespace bench
