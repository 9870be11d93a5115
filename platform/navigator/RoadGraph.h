#pragma once
// The crossroad graph: crossings (nodes) on the ground plane and two-way roads between them
// (edges with their lengths), in compact adjacency arrays the route search walks without
// chasing pointers. Immutable once built, so a worker thread may search it while the main
// thread reads it too.
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Math.h"

namespace platform {

struct CityLayout;

class RoadGraph {
 public:
  struct Arc {
    int32_t to;
    float length;
    int32_t edge;
  };
  struct Edge {
    int32_t a, b;
    float length;
  };
  // The point of the road network nearest to a query: on edge `edge` at a fraction t from a to b.
  struct Snap {
    int32_t edge = -1;
    float t = 0;
    engine::Vec2 point{0, 0};
    float distance = 0;
  };

  class Builder {
   public:
    int32_t AddNode(engine::Vec2 p);
    // A road of straight length between two crossings; loops and repeated roads are ignored.
    void AddRoad(int32_t a, int32_t b);
    RoadGraph Build() &&;

   private:
    std::vector<engine::Vec2> nodes_;
    std::vector<Edge> edges_;
  };

  // Crossings keep the layout's order; ids map onto their index.
  static RoadGraph FromLayout(const CityLayout& layout);

  size_t nodeCount() const { return pos_.size(); }
  size_t edgeCount() const { return edges_.size(); }
  engine::Vec2 position(int32_t n) const { return pos_[size_t(n)]; }
  const engine::Vec2* positions() const { return pos_.data(); }
  const Edge& edge(int32_t e) const { return edges_[size_t(e)]; }
  // Arcs leaving node n: arcs()[firstArc(n) .. firstArc(n + 1)).
  const Arc* arcs() const { return arcs_.data(); }
  int32_t firstArc(int32_t n) const { return first_[size_t(n)]; }
  int32_t NodeOfLayoutId(int id) const;  // -1 when the layout had no such node

  // Nearest point on any road, found through a grid of cells over the roads; none for a graph
  // without roads.
  std::optional<Snap> Nearest(engine::Vec2 p) const;
  engine::Vec2 PointOn(const Snap& s) const;

 private:
  void BuildGrid();
  void Candidates(int cx, int cy, engine::Vec2 p, Snap* best) const;

  std::vector<engine::Vec2> pos_;
  std::vector<Edge> edges_;
  std::vector<int32_t> first_;
  std::vector<Arc> arcs_;
  std::vector<int32_t> layoutIds_;  // sorted pairs below: id -> node
  std::vector<int32_t> layoutNodes_;
  // The grid: cells of cell_ metres from origin_, each listing the edges that pass its box.
  engine::Vec2 origin_{0, 0};
  float cell_ = 1;
  int cols_ = 0, rows_ = 0;
  std::vector<int32_t> cellFirst_;
  std::vector<int32_t> cellEdges_;
};

}  // namespace platform
