// Route search: the shortest way over the crossroad graph, the landmark estimate, the worker thread.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <queue>
#include <random>
#include <thread>

#include "platform/navigator/CityLayout.h"
#include "platform/navigator/GridGraph.h"
#include "platform/navigator/RouteSearch.h"
#include "platform/navigator/RouteWorker.h"

namespace {

using engine::Vec2;
using platform::Landmarks;
using platform::RoadGraph;
using platform::RouteSearch;

std::shared_ptr<const RoadGraph> SmallCity() {
  std::string error;
  auto layout = platform::LoadCityLayout(std::string(DRIVE_TEST_FIXTURES) + "/city/small_layout.json", &error);
  EXPECT_TRUE(layout) << error;
  return std::make_shared<const RoadGraph>(RoadGraph::FromLayout(layout.value_or(platform::CityLayout{})));
}

std::shared_ptr<const RoadGraph> Grid(int columns, int rows, uint32_t seed) {
  platform::GridGraphShape shape;
  shape.columns = columns;
  shape.rows = rows;
  shape.seed = seed;
  shape.missingRoads = 0.15f;
  return std::make_shared<const RoadGraph>(platform::MakeGridGraph(shape));
}

// Plain Dijkstra, the reference every answer is held against.
float Reference(const RoadGraph& g, int32_t from, int32_t to) {
  std::vector<float> d(g.nodeCount(), std::numeric_limits<float>::infinity());
  using Item = std::pair<float, int32_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  d[size_t(from)] = 0;
  open.push({0, from});
  while (!open.empty()) {
    auto [dist, n] = open.top();
    open.pop();
    if (dist > d[size_t(n)]) continue;
    for (int32_t a = g.firstArc(n); a < g.firstArc(n + 1); ++a)
      if (dist + g.arcs()[a].length < d[size_t(g.arcs()[a].to)]) {
        d[size_t(g.arcs()[a].to)] = dist + g.arcs()[a].length;
        open.push({d[size_t(g.arcs()[a].to)], g.arcs()[a].to});
      }
  }
  return d[size_t(to)];
}

TEST(RouteSearch, FindsTheShortestWayOnTheSmallCity) {
  auto g = SmallCity();
  RouteSearch search(g, Landmarks::Build(*g, 4));
  // From beside the road above crossing 0 to beside the road below crossing 11: five blocks of
  // 100 m less the 3 m and 4 m the snapped ends lie along their roads.
  platform::Route r = search.Find({-5, 3}, {305, 196});
  ASSERT_TRUE(r.found);
  EXPECT_NEAR(r.length, 493, 1e-3);
  EXPECT_EQ(r.points.front(), Vec2(0, 3));
  EXPECT_EQ(r.points.back(), Vec2(300, 196));
  // Every step of the drawn way runs along a road of the grid.
  for (size_t i = 0; i + 1 < r.points.size(); ++i) {
    const Vec2 d = r.points[i + 1] - r.points[i];
    EXPECT_TRUE(d.x == 0 || d.y == 0) << i;
  }
  // Round the block whose middle road is missing: 300 m, not 100.
  r = search.Find({200, 100}, {200, 200});
  ASSERT_TRUE(r.found);
  EXPECT_NEAR(r.length, 300, 1e-3);
}

TEST(RouteSearch, PointsOnOneRoadGoStraightAlongIt) {
  auto g = SmallCity();
  RouteSearch search(g);
  const platform::Route r = search.Find({120, 5}, {180, -5});
  ASSERT_TRUE(r.found);
  EXPECT_NEAR(r.length, 60, 1e-3);
  ASSERT_EQ(r.points.size(), 2u);
  EXPECT_TRUE(r.nodes.empty());
}

TEST(RouteSearch, NoRoadToTheIslandMeansNoRoute) {
  auto g = SmallCity();
  RouteSearch search(g, Landmarks::Build(*g, 4));
  EXPECT_FALSE(search.Find({0, 0}, {950, 905}).found);
  EXPECT_FALSE(search.Search(g->NodeOfLayoutId(0), g->NodeOfLayoutId(20), nullptr, nullptr));
  // The island's own road still works.
  EXPECT_TRUE(search.Find({910, 905}, {990, 880}).found);
}

TEST(RouteSearch, AgreesWithDijkstraWithAndWithoutLandmarks) {
  auto g = Grid(40, 30, 3);
  RouteSearch plain(g), alt(g, Landmarks::Build(*g, 8));
  std::mt19937 rng(11);
  std::uniform_int_distribution<int32_t> node(0, int32_t(g->nodeCount()) - 1);
  for (int i = 0; i < 200; ++i) {
    const int32_t a = node(rng), b = node(rng);
    const float want = Reference(*g, a, b);
    for (RouteSearch* s : {&plain, &alt}) {
      float cost = -1;
      std::vector<int32_t> path;
      ASSERT_TRUE(s->Search(a, b, &path, &cost)) << a << "->" << b;
      EXPECT_NEAR(cost, want, want * 1e-4 + 1e-3) << a << "->" << b;
      ASSERT_FALSE(path.empty());
      EXPECT_EQ(path.front(), a);
      EXPECT_EQ(path.back(), b);
      // The path's own length is the cost: consecutive crossings joined by a road.
      float walked = 0;
      for (size_t k = 0; k + 1 < path.size(); ++k) {
        float step = -1;
        for (int32_t arc = g->firstArc(path[k]); arc < g->firstArc(path[k] + 1); ++arc)
          if (g->arcs()[arc].to == path[k + 1]) step = g->arcs()[arc].length;
        ASSERT_GE(step, 0) << "no road between consecutive crossings";
        walked += step;
      }
      EXPECT_NEAR(walked, cost, cost * 1e-4 + 1e-3);
    }
  }
}

TEST(RouteSearch, LandmarksNarrowTheSearch) {
  auto g = Grid(60, 60, 5);
  RouteSearch plain(g), alt(g, Landmarks::Build(*g, 8));
  float cost;
  ASSERT_TRUE(plain.Search(0, int32_t(60 * 60 - 1), nullptr, &cost));
  ASSERT_TRUE(alt.Search(0, int32_t(60 * 60 - 1), nullptr, &cost));
  EXPECT_LT(alt.settledLast() * 2, plain.settledLast());
}

TEST(RouteSearch, CancelledSearchReturnsNothing) {
  auto g = Grid(60, 60, 5);
  RouteSearch search(g);
  int asked = 0;
  const platform::Route r = search.Find({0, 0}, {5900, 5900}, [&] { return ++asked > 1; });
  EXPECT_FALSE(r.found);
  EXPECT_GE(asked, 2);
}

TEST(RouteWorker, HandsTheRouteBack) {
  auto g = SmallCity();
  platform::RouteWorker worker(g, Landmarks::Build(*g, 4));
  const uint64_t id = worker.Request({0, 0}, {300, 200});
  std::optional<platform::RouteWorker::Result> r;
  for (int i = 0; i < 5000 && !r; ++i) {
    r = worker.TakeResult();
    if (!r) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(r);
  EXPECT_EQ(r->id, id);
  EXPECT_TRUE(r->route.found);
  EXPECT_NEAR(r->route.length, 500, 1e-3);
  EXPECT_FALSE(worker.TakeResult());  // handed over once
  EXPECT_FALSE(worker.busy());
}

TEST(RouteWorker, ANewRequestReplacesTheOneBeingComputed) {
  auto g = Grid(80, 80, 9);
  // The first search is held at its start until the second request is in.
  std::mutex m;
  std::condition_variable cv;
  bool firstStarted = false, secondSent = false;
  platform::RouteWorker worker(g, nullptr, [&](uint64_t id) {
    if (id != 1) return;
    std::unique_lock lock(m);
    firstStarted = true;
    cv.notify_all();
    cv.wait(lock, [&] { return secondSent; });
  });
  const uint64_t first = worker.Request({0, 0}, {7900, 7900});
  {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return firstStarted; });
  }
  const uint64_t second = worker.Request({0, 0}, {100, 0});
  const uint64_t third = worker.Request({0, 0}, {300, 0});  // replaces the second while it waits
  {
    std::lock_guard lock(m);
    secondSent = true;
  }
  cv.notify_all();
  std::vector<platform::RouteWorker::Result> got;
  for (int i = 0; i < 20000 && (worker.busy() || got.empty()); ++i) {
    if (auto r = worker.TakeResult()) got.push_back(std::move(*r));
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  if (auto r = worker.TakeResult()) got.push_back(std::move(*r));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, third);
  EXPECT_NE(got[0].id, first);
  EXPECT_NE(got[0].id, second);
  ASSERT_TRUE(got[0].route.found);
  EXPECT_LT(got[0].route.length, 600);  // the short way asked last, not the long first one
  EXPECT_EQ(worker.abandoned(), 1u);    // the first, stopped; the second never started
}

TEST(RouteWorker, StopsPromptlyWithWorkInHand) {
  auto g = Grid(80, 80, 9);
  for (int i = 0; i < 3; ++i) {
    platform::RouteWorker worker(g, nullptr);
    worker.Request({0, 0}, {7900, 7900});
    worker.Request({7900, 0}, {0, 7900});
  }  // each destructor joins without waiting for an answer nobody wants
  SUCCEED();
}

}  // namespace
