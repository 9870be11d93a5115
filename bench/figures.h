#pragma once
// Goal figures of the benchmarks. A benchmark binary's main runs the Google Benchmark
// registrations, then the figure callbacks, which read the measured results by benchmark
// name and print one line each: "NAME: VALUE UNIT (goal: GOAL)".
#include <functional>
#include <map>
#include <string>

namespace bench {

struct Result {
  double realNsPerIter = 0;  // wall time per iteration, nanoseconds
  double cpuNsPerIter = 0;
  std::map<std::string, double> counters;
};
using Results = std::map<std::string, Result>;  // keyed by the benchmark's run name

// Registers a figure computed from the results after all benchmarks ran.
void Figure(std::string name, std::string unit, std::string goal,
            std::function<double(const Results&)> compute);

// Looks a result up by exact run name; aborts with a message when absent.
const Result& Get(const Results& r, const std::string& runName);

int Main(int argc, char** argv);

}  // namespace bench

#define DRIVE_BENCH_MAIN() \
  int main(int argc, char** argv) { return bench::Main(argc, argv); }
