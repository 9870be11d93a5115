// The crossroad graph and its reader: the city layout file, snapping points to the nearest road.
#include <gtest/gtest.h>

#include <random>

#include "platform/navigator/CityLayout.h"
#include "platform/navigator/GridGraph.h"
#include "platform/navigator/RoadGraph.h"

namespace {

using engine::Vec2;
using platform::CityLayout;
using platform::RoadGraph;

// Returns a value, so gtest's ASSERT macros cannot be used here. On a failed load it records the
// failure and hands back an empty layout, and the caller's own checks fail next.
CityLayout SmallCity() {
  std::string error;
  auto layout = platform::LoadCityLayout(std::string(DRIVE_TEST_FIXTURES) + "/city/small_layout.json", &error);
  EXPECT_TRUE(layout) << error;
  return layout.value_or(CityLayout{});
}

TEST(CityLayout, ReadsNodesRoadsAndBuildingsAndIgnoresUnknownKeys) {
  const CityLayout city = SmallCity();
  // The counts are fatal checks because the lines below index into the lists.
  ASSERT_EQ(city.nodes.size(), 14u);
  ASSERT_EQ(city.roads.size(), 17u);
  ASSERT_EQ(city.buildings.size(), 2u);
  EXPECT_EQ(city.roads[0].kind, "avenue");
  EXPECT_EQ(city.roads[0].lanes, 2);
  EXPECT_EQ(city.roads[3].kind, "street");  // the default
  EXPECT_FLOAT_EQ(city.buildings[1].h, 45);
  EXPECT_FLOAT_EQ(city.buildings[1].color.b, 0.6f);
  Vec2 lo, hi;
  city.Bounds(&lo, &hi);
  EXPECT_EQ(lo, Vec2(0, 0));
  EXPECT_EQ(hi, Vec2(1000, 900));
}

TEST(CityLayout, RefusesBrokenFilesSayingWhere) {
  const struct {
    const char* json;
    const char* says;
  } cases[] = {
      {"[1, 2]", "layout: not an object"},
      {"{\"nodes\": {}}", "nodes: not a list"},
      {"{\"nodes\": [{\"id\": 0, \"x\": 1}]}", "nodes[0]: no \"z\""},
      {"{\"nodes\": [{\"id\": 0, \"x\": 1, \"z\": \"far\"}]}", "nodes[0].z: not a number"},
      {"{\"nodes\": [{\"id\": -3, \"x\": 1, \"z\": 1}]}", "nodes[0].id"},
      {"{\"nodes\": [{\"id\": 1, \"x\": 1, \"z\": 1}, {\"id\": 1, \"x\": 2, \"z\": 2}]}", "nodes[1]: node 1 given twice"},
      {"{\"nodes\": [{\"id\": 0, \"x\": 0, \"z\": 0}], \"roads\": [{\"from\": 0, \"to\": 7}]}", "roads[0].to: no node 7"},
      {"{\"buildings\": [{\"x\": 0, \"z\": 0, \"w\": 1}]}", "buildings[0]: no \"d\""},
      {"{\"nodes\": [", "not valid JSON"},
      {"{\"nodes\": [{\"id\": 0, \"x\": 1e300, \"z\": 0}]}", "nodes[0].x: outside"},  // would be an infinite float
      {"{\"nodes\": [{\"id\": 0, \"x\": 0, \"z\": 0}], \"roads\": [{\"from\": 0, \"to\": 0, \"width\": -4}]}",
       "roads[0].width: outside 0 .. 1000"},
  };
  // Each case must both give no layout and name the place, such as "nodes[1]", somewhere in its
  // message; the rest of the wording is free.
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(platform::ParseCityLayout(c.json, &error)) << c.json;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.json << " said: " << error;
  }
  std::string error;
  EXPECT_FALSE(platform::LoadCityLayout("/nonexistent/layout.json", &error));
  EXPECT_NE(error.find("cannot read"), std::string::npos);
}

TEST(RoadGraph, BuildsTwoWayArcsOnceAndDropsLoops) {
  RoadGraph::Builder b;
  // Crossings are numbered in the order they are added, so these are 0 and 1. The offset (3, 4)
  // makes the road's length sqrt(9 + 16) = 5.
  const int32_t a = b.AddNode({0, 0}), c = b.AddNode({3, 4});
  b.AddRoad(a, c);
  b.AddRoad(c, a);  // the same road named from its other end
  b.AddRoad(a, a);
  b.AddRoad(a, 9);  // no such crossing
  // Build is called on the builder as an rvalue, so b is spent and must not be used afterwards.
  const RoadGraph g = std::move(b).Build();
  ASSERT_EQ(g.edgeCount(), 1u);
  EXPECT_FLOAT_EQ(g.edge(0).length, 5);
  // The arcs of crossing n run from firstArc(n) up to firstArc(n + 1), so firstArc(2) is valid
  // with two crossings and marks the end. One road gives each end a single arc.
  ASSERT_EQ(g.firstArc(1) - g.firstArc(0), 1);
  ASSERT_EQ(g.firstArc(2) - g.firstArc(1), 1);
  EXPECT_EQ(g.arcs()[g.firstArc(0)].to, 1);
  EXPECT_EQ(g.arcs()[g.firstArc(1)].to, 0);
}

TEST(RoadGraph, LayoutIdsMapToCrossings) {
  const RoadGraph g = RoadGraph::FromLayout(SmallCity());
  EXPECT_EQ(g.nodeCount(), 14u);
  EXPECT_EQ(g.edgeCount(), 17u);
  // Layout ids are not indices: 21 is beyond the 14 crossings, so it has to go through the lookup.
  // An id the layout lacks gives -1.
  EXPECT_EQ(g.position(g.NodeOfLayoutId(21)), Vec2(1000, 900));
  EXPECT_EQ(g.NodeOfLayoutId(12), -1);
}

TEST(RoadGraph, SnapsToTheNearestPointOfTheNearestRoad) {
  const RoadGraph g = RoadGraph::FromLayout(SmallCity());
  // In the second case the road at z = 100 is 40 away and the one at z = 200 is 60.
  const struct {
    Vec2 query, snapped;
  } cases[] = {
      {{40, 10}, {40, 0}},          // beside a road
      {{150, 140}, {150, 100}},     // inside a block, nearer its lower road
      {{-50, -80}, {0, 0}},         // outside the city: its corner
      {{200, 160}, {200, 200}},     // the missing road's place: the road above wins over the sides
      {{960, 2000}, {960, 900}},    // far off: the island's road
  };
  for (const auto& c : cases) {
    auto s = g.Nearest(c.query);
    ASSERT_TRUE(s);
    EXPECT_NEAR(s->point.x, c.snapped.x, 1e-3) << c.query.x << "," << c.query.y;
    EXPECT_NEAR(s->point.y, c.snapped.y, 1e-3) << c.query.x << "," << c.query.y;
    // The snap keeps its place on the road as well as the point, and both must give exactly the
    // same position.
    EXPECT_EQ(g.PointOn(*s), s->point);
  }
  // A graph without roads has nothing to snap to and answers with an empty result.
  EXPECT_FALSE(RoadGraph::Builder().Build().Nearest({0, 0}));
}

// Compares the graph's own search with a plain loop over all roads, which is slow but easy to
// trust as a reference.
TEST(RoadGraph, GridSnapAgreesWithLookingAtEveryRoad) {
  platform::GridGraphShape shape;
  shape.columns = 30;
  shape.rows = 20;
  const RoadGraph g = platform::MakeGridGraph(shape);
  // A fixed seed gives the same points on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(-800, 3800), z(-800, 2800);
  for (int i = 0; i < 500; ++i) {
    const Vec2 p{x(rng), z(rng)};
    float best = 1e30f;
    for (size_t e = 0; e < g.edgeCount(); ++e) {
      const Vec2 a = g.position(g.edge(int32_t(e)).a), b = g.position(g.edge(int32_t(e)).b);
      // Projects p onto the road and clamps to 0 .. 1, so a point past an end measures to that
      // end. The division needs the two ends to be apart.
      const float t = std::clamp(glm::dot(p - a, b - a) / glm::dot(b - a, b - a), 0.0f, 1.0f);
      best = std::min(best, glm::length(p - (a + (b - a) * t)));
    }
    auto s = g.Nearest(p);
    ASSERT_TRUE(s);
    // Distances are compared, not points or roads: near a crossing two roads can be equally close,
    // and either is a right answer.
    EXPECT_NEAR(s->distance, best, 1e-2) << p.x << "," << p.y;
  }
}

}  // namespace
