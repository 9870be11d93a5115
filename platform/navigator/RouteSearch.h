#pragma once
// Shortest routes over the crossroad graph: A* whose estimate is the larger of the straight-line
// distance and the landmark bound (distances to a few far-apart crossings computed once; the
// triangle inequality then bounds every remaining distance from below, and much more tightly
// than the straight line on a street grid). One RouteSearch per thread: it owns the scratch.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/Math.h"
#include "platform/navigator/RoadGraph.h"

namespace platform {

class Landmarks {
 public:
  // Picks `count` crossings far from each other (each the farthest from those picked before)
  // and stores every crossing's distance to each.
  static std::shared_ptr<const Landmarks> Build(const RoadGraph& graph, int count);
  int count() const { return count_; }
  // A lower bound of the road distance between crossings n and goal.
  float Bound(int32_t n, int32_t goal) const;

 private:
  int count_ = 0;
  std::vector<float> dist_;  // node-major: dist_[n * count_ + l]
};

// A route on the ground plane from a start point to a goal point, both snapped to the nearest
// road: the snapped start, the crossings passed, the snapped goal.
struct Route {
  bool found = false;
  std::vector<engine::Vec2> points;
  std::vector<int32_t> nodes;
  float length = 0;  // along the roads, snapped point to snapped point
};

class RouteSearch {
 public:
  struct Seed {
    int32_t node;
    float cost;  // already spent to reach the node (start), or still to spend from it (goal)
  };
  explicit RouteSearch(std::shared_ptr<const RoadGraph> graph, std::shared_ptr<const Landmarks> landmarks = nullptr);

  // The cheapest way from any start seed to any goal seed, goal cost included. False when no
  // goal can be reached or `cancelled` said so (asked every few hundred crossings).
  bool Search(std::span<const Seed> from, std::span<const Seed> to, std::vector<int32_t>* path, float* cost,
              const std::function<bool()>& cancelled = {});
  // Crossing to crossing.
  bool Search(int32_t from, int32_t to, std::vector<int32_t>* path, float* cost);
  // Point to point, each snapped to the nearest road first.
  Route Find(engine::Vec2 from, engine::Vec2 to, const std::function<bool()>& cancelled = {});

  size_t settledLast() const { return settled_; }  // crossings the last search settled
  const RoadGraph& graph() const { return *graph_; }

 private:
  float Estimate(int32_t n);
  void Begin();

  std::shared_ptr<const RoadGraph> graph_;
  std::shared_ptr<const Landmarks> landmarks_;
  // Scratch, valid where stamp_ equals the current search's stamp.
  std::vector<uint32_t> stamp_;
  std::vector<float> g_;
  std::vector<float> h_;
  std::vector<int32_t> parent_;
  std::vector<uint8_t> done_;
  std::vector<std::pair<float, int32_t>> heap_;
  uint32_t current_ = 0;
  std::span<const Seed> goals_;
  size_t settled_ = 0;
};

}  // namespace platform
