// The road navigator's route search, crossing to crossing over generated street grids with a
// ring road. Ours: A* over the compact adjacency arrays with the landmark estimate (the real
// search the map's worker thread runs). Against it: Boost Graph's astar_search on an
// adjacency_list of the same graph with the straight-line estimate, over the same pairs, with
// its distance and predecessor maps allocated once outside the loop; and ours with that same
// estimate, for comparison. Both return the same
// lengths (checked once before timing). Also the landmark preparation of the big graph.
#include <benchmark/benchmark.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bench/figures.h"
#include "platform/navigator/GridGraph.h"
#include "platform/navigator/RouteSearch.h"

namespace {

using platform::Landmarks;
using platform::RoadGraph;
using platform::RouteSearch;

struct City {
  std::shared_ptr<const RoadGraph> graph;
  std::shared_ptr<const Landmarks> landmarks;
  double prepareMs = 0;
  std::vector<std::pair<int32_t, int32_t>> pairs;  // random crossings, across the whole city
};

City MakeCity(int side, int landmarkCount) {
  platform::GridGraphShape shape;
  shape.columns = shape.rows = side;
  shape.missingRoads = 0.1f;
  shape.seed = 42;
  City c;
  c.graph = std::make_shared<const RoadGraph>(platform::MakeGridGraph(shape));
  const auto t0 = std::chrono::steady_clock::now();
  c.landmarks = Landmarks::Build(*c.graph, landmarkCount);
  c.prepareMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> node(0, int32_t(c.graph->nodeCount()) - 1);
  for (int i = 0; i < 256; ++i) c.pairs.push_back({node(rng), node(rng)});
  return c;
}

// 69 x 69 crossings and the ring: about 5,000.
const City& Small() {
  static const City c = MakeCity(69, 8);
  return c;
}
// 314 x 314 crossings and the ring: about 100,000.
const City& Big() {
  static const City c = MakeCity(314, 16);
  return c;
}

using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::undirectedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, float>>;

BoostGraph ToBoost(const RoadGraph& g) {
  BoostGraph b(g.nodeCount());
  for (size_t e = 0; e < g.edgeCount(); ++e) boost::add_edge(size_t(g.edge(int32_t(e)).a), size_t(g.edge(int32_t(e)).b), g.edge(int32_t(e)).length, b);
  return b;
}

struct Found {};
struct StopAtGoal : boost::default_astar_visitor {
  size_t goal;
  explicit StopAtGoal(size_t g) : goal(g) {}
  void examine_vertex(size_t u, const BoostGraph&) {
    if (u == goal) throw Found{};
  }
};
struct StraightLine : boost::astar_heuristic<BoostGraph, float> {
  const RoadGraph* g;
  size_t goal;
  StraightLine(const RoadGraph* graph, size_t t) : g(graph), goal(t) {}
  float operator()(size_t u) const { return glm::length(g->position(int32_t(u)) - g->position(int32_t(goal))); }
};

struct BoostSearch {
  const RoadGraph& ours;
  BoostGraph graph;
  std::vector<size_t> pred;
  std::vector<float> dist;
  explicit BoostSearch(const RoadGraph& g) : ours(g), graph(ToBoost(g)), pred(g.nodeCount()), dist(g.nodeCount()) {}
  float Run(size_t from, size_t to) {
    try {
      boost::astar_search(graph, from, StraightLine(&ours, to),
                          boost::predecessor_map(pred.data()).distance_map(dist.data()).visitor(StopAtGoal(to)));
    } catch (const Found&) {
    }
    return dist[to];
  }
};

void Check(const City& c, BoostSearch* boost) {
  RouteSearch ours(c.graph, c.landmarks);
  for (size_t i = 0; i < 16; ++i) {
    float cost = 0;
    auto [a, b] = c.pairs[i];
    ours.Search(a, b, nullptr, &cost);
    const float want = boost ? boost->Run(size_t(a), size_t(b)) : cost;
    if (std::abs(cost - want) > 0.01f * want + 0.01f) {
      std::fprintf(stderr, "route lengths differ: ours %f, Boost %f\n", cost, want);
      std::abort();
    }
  }
}

void RunOurs(benchmark::State& state, const City& c) {
  RouteSearch search(c.graph, c.landmarks);
  std::vector<int32_t> path;
  size_t i = 0;
  for (auto _ : state) {
    auto [a, b] = c.pairs[i++ % c.pairs.size()];
    float cost = 0;
    benchmark::DoNotOptimize(search.Search(a, b, &path, &cost));
    benchmark::DoNotOptimize(cost);
  }
  state.counters["crossings"] = double(c.graph->nodeCount());
}

void BM_RouteOurs5k(benchmark::State& state) {
  Check(Small(), nullptr);
  RunOurs(state, Small());
}
BENCHMARK(BM_RouteOurs5k)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Ours with the straight-line estimate alone, as Boost's search has it: what the data layout
// buys apart from the landmarks.
void BM_RouteOursPlain5k(benchmark::State& state) {
  City plain = Small();
  plain.landmarks = nullptr;
  RunOurs(state, plain);
}
BENCHMARK(BM_RouteOursPlain5k)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_RouteBoost5k(benchmark::State& state) {
  BoostSearch boost(*Small().graph);
  Check(Small(), &boost);
  size_t i = 0;
  for (auto _ : state) {
    auto [a, b] = Small().pairs[i++ % Small().pairs.size()];
    benchmark::DoNotOptimize(boost.Run(size_t(a), size_t(b)));
  }
}
BENCHMARK(BM_RouteBoost5k)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_RouteOurs100k(benchmark::State& state) { RunOurs(state, Big()); }
BENCHMARK(BM_RouteOurs100k)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

double Ms(const bench::Results& r, const char* name) { return bench::Get(r, std::string(name) + "/min_time:1.000").realNsPerIter / 1e6; }

const bool figures = [] {
  bench::Figure("navigator.route_ms", "ms", "at most 0.1 (about 5,000 crossings)",
                [](const bench::Results& r) { return Ms(r, "BM_RouteOurs5k"); });
  bench::Figure("navigator.vs_boost_ratio", "x", "Boost Graph's A* time / ours, at least 2",
                [](const bench::Results& r) { return Ms(r, "BM_RouteBoost5k") / Ms(r, "BM_RouteOurs5k"); });
  bench::Figure("navigator.vs_boost_plain_ratio", "x", "Boost Graph's A* time / ours with the same straight-line estimate, for comparison",
                [](const bench::Results& r) { return Ms(r, "BM_RouteBoost5k") / Ms(r, "BM_RouteOursPlain5k"); });
  bench::Figure("navigator.route_100k_ms", "ms", "at most 2 (about 100,000 crossings)",
                [](const bench::Results& r) { return Ms(r, "BM_RouteOurs100k"); });
  bench::Figure("navigator.prepare_ms", "ms", "landmarks of the 100,000-crossing graph, once at load",
                [](const bench::Results&) { return Big().prepareMs; });
  return true;
}();

}  // namespace

DRIVE_BENCH_MAIN()
