/*
 * Turns loose crossings and roads into flat arrays and finds the road point nearest to a position.
 * Build drops repeated roads, groups the arcs by crossing and ends with BuildGrid, which sorts the
 * roads into square cells; Nearest then walks those cells in growing rings while Candidates keeps
 * the best hit. Arcs, cell lists and snaps all refer to roads by their index in edges_, so that
 * vector must keep its order after Build.
 */
#include "platform/navigator/RoadGraph.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_set>

#include "platform/navigator/CityLayout.h"

namespace platform {
namespace {

// Nearest point of segment ab to p, as the fraction along it.
float Fraction(engine::Vec2 a, engine::Vec2 b, engine::Vec2 p) {
  const engine::Vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  if (len2 <= 0) return 0;
  return std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
}

}  // namespace

int32_t RoadGraph::Builder::AddNode(engine::Vec2 p) {
  nodes_.push_back(p);
  return int32_t(nodes_.size() - 1);
}

void RoadGraph::Builder::AddRoad(int32_t a, int32_t b) {
  // FromLayout passes -1 for an id it cannot find, so this test also drops roads with an unknown
  // end.
  if (a == b || a < 0 || b < 0 || size_t(a) >= nodes_.size() || size_t(b) >= nodes_.size()) return;
  edges_.push_back({a, b, glm::length(nodes_[size_t(b)] - nodes_[size_t(a)])});
}

RoadGraph RoadGraph::Builder::Build() && {
  RoadGraph g;
  g.pos_ = std::move(nodes_);
  // The same road twice (either way round) would only double the work of every search.
  std::unordered_set<uint64_t> seen;
  seen.reserve(edges_.size() * 2);
  for (const Edge& e : edges_) {
    // The smaller index goes into the high half, so 3 to 7 and 7 to 3 give the same key.
    const uint64_t key = (uint64_t(uint32_t(std::min(e.a, e.b))) << 32) | uint32_t(std::max(e.a, e.b));
    if (seen.insert(key).second) g.edges_.push_back(e);
  }
  edges_.clear();
  g.first_.assign(g.pos_.size() + 1, 0);
  for (const Edge& e : g.edges_) {
    // Counts go one slot late so that the running sum turns them into start offsets: roads 0-1 and
    // 1-2 count to {0, 1, 2, 1} and sum to {0, 1, 3, 4}, which gives crossing 1 the arcs 1 and 2.
    ++g.first_[size_t(e.a) + 1];
    ++g.first_[size_t(e.b) + 1];
  }
  std::partial_sum(g.first_.begin(), g.first_.end(), g.first_.begin());
  g.arcs_.resize(g.edges_.size() * 2);
  // A copy of the starts serves as write cursors, since first_ must stay intact for lookups.
  std::vector<int32_t> fill(g.first_.begin(), g.first_.end() - 1);
  for (size_t i = 0; i < g.edges_.size(); ++i) {
    const Edge& e = g.edges_[i];
    g.arcs_[size_t(fill[size_t(e.a)]++)] = {e.b, e.length, int32_t(i)};
    g.arcs_[size_t(fill[size_t(e.b)]++)] = {e.a, e.length, int32_t(i)};
  }
  g.BuildGrid();
  return g;
}

RoadGraph RoadGraph::FromLayout(const CityLayout& layout) {
  Builder b;
  std::vector<std::pair<int32_t, int32_t>> ids;
  ids.reserve(layout.nodes.size());
  for (const CityLayout::Node& n : layout.nodes) ids.push_back({n.id, b.AddNode({n.x, n.z})});
  // Sorting by id, then index, makes a repeated id resolve to the crossing added first, here and
  // in NodeOfLayoutId.
  std::sort(ids.begin(), ids.end());
  auto node = [&](int id) {
    auto it = std::lower_bound(ids.begin(), ids.end(), std::pair<int32_t, int32_t>{id, INT32_MIN});
    return it != ids.end() && it->first == id ? it->second : -1;
  };
  for (const CityLayout::Road& r : layout.roads) b.AddRoad(node(r.from), node(r.to));
  RoadGraph g = std::move(b).Build();
  for (auto& [id, n] : ids) {
    g.layoutIds_.push_back(id);
    g.layoutNodes_.push_back(n);
  }
  return g;
}

int32_t RoadGraph::NodeOfLayoutId(int id) const {
  auto it = std::lower_bound(layoutIds_.begin(), layoutIds_.end(), id);
  if (it == layoutIds_.end() || *it != id) return -1;
  return layoutNodes_[size_t(it - layoutIds_.begin())];
}

void RoadGraph::BuildGrid() {
  cols_ = rows_ = 0;
  cellFirst_.clear();
  cellEdges_.clear();
  if (edges_.empty()) return;
  engine::Vec2 lo = pos_[size_t(edges_[0].a)], hi = lo;
  double total = 0;
  for (const Edge& e : edges_) {
    for (int32_t n : {e.a, e.b}) {
      lo = glm::min(lo, pos_[size_t(n)]);
      hi = glm::max(hi, pos_[size_t(n)]);
    }
    total += e.length;
  }
  // Cells about one road long keep a cell's list short; the count stays near the road count.
  const engine::Vec2 extent = glm::max(hi - lo, engine::Vec2(1, 1));
  cell_ = std::max(float(total / double(edges_.size())), 1.0f);
  // This lower limit allows roughly four cells per road: 100 roads over 1000 by 1000 metres give
  // 50, so an average length of 100 stands and the grid is 10 by 10.
  const float cap = std::sqrt(extent.x * extent.y / float(std::max<size_t>(edges_.size(), 1) * 4));
  cell_ = std::max(cell_, cap);
  origin_ = lo;
  cols_ = std::max(1, int(std::ceil(extent.x / cell_)));
  rows_ = std::max(1, int(std::ceil(extent.y / cell_)));
  auto cellOf = [&](engine::Vec2 p, int* cx, int* cy) {
    *cx = std::clamp(int(std::floor((p.x - origin_.x) / cell_)), 0, cols_ - 1);
    *cy = std::clamp(int(std::floor((p.y - origin_.y) / cell_)), 0, rows_ - 1);
  };
  // Two passes over the same boxes: count, then fill.
  std::vector<int32_t> count(size_t(cols_) * size_t(rows_) + 1, 0);
  auto visit = [&](auto&& each) {
    for (size_t i = 0; i < edges_.size(); ++i) {
      int x0, y0, x1, y1;
      // An edge is listed in each cell its bounding box touches, even where a diagonal road
      // doesn't pass; Candidates measures the true distance, so extra entries cost only time.
      cellOf(glm::min(pos_[size_t(edges_[i].a)], pos_[size_t(edges_[i].b)]), &x0, &y0);
      cellOf(glm::max(pos_[size_t(edges_[i].a)], pos_[size_t(edges_[i].b)]), &x1, &y1);
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) each(size_t(y) * size_t(cols_) + size_t(x), int32_t(i));
    }
  };
  visit([&](size_t c, int32_t) { ++count[c + 1]; });
  std::partial_sum(count.begin(), count.end(), count.begin());
  cellFirst_ = count;
  cellEdges_.resize(size_t(count.back()));
  // Filling moves the starts in count forward, which is why cellFirst_ took its copy before this
  // pass.
  visit([&](size_t c, int32_t e) { cellEdges_[size_t(count[c]++)] = e; });
}

void RoadGraph::Candidates(int cx, int cy, engine::Vec2 p, Snap* best) const {
  // Rings near the border reach outside the grid; skipping those cells here spares Nearest the
  // clipping.
  if (cx < 0 || cy < 0 || cx >= cols_ || cy >= rows_) return;
  const size_t c = size_t(cy) * size_t(cols_) + size_t(cx);
  for (int32_t i = cellFirst_[c]; i < cellFirst_[c + 1]; ++i) {
    const int32_t e = cellEdges_[size_t(i)];
    const engine::Vec2 a = pos_[size_t(edges_[size_t(e)].a)], b = pos_[size_t(edges_[size_t(e)].b)];
    const float t = Fraction(a, b, p);
    const engine::Vec2 q = a + (b - a) * t;
    const float d = glm::length(p - q);
    // Among the edges looked at, the lower index wins at equal distance, whatever the order of the
    // cells.
    if (best->edge < 0 || d < best->distance || (d == best->distance && e < best->edge)) *best = {e, t, q, d};
  }
}

std::optional<RoadGraph::Snap> RoadGraph::Nearest(engine::Vec2 p) const {
  if (edges_.empty()) return std::nullopt;
  const int cx = std::clamp(int(std::floor((p.x - origin_.x) / cell_)), 0, cols_ - 1);
  const int cy = std::clamp(int(std::floor((p.y - origin_.y) / cell_)), 0, rows_ - 1);
  Snap best;
  const int rings = std::max(cols_, rows_);
  for (int r = 0; r <= rings; ++r) {
    // Cells r steps away lie at least (r - 1) cells from p: once the best is nearer, stop.
    if (best.edge >= 0 && best.distance <= float(r - 1) * cell_) break;
    if (r == 0) {
      Candidates(cx, cy, p, &best);
      continue;
    }
    for (int x = cx - r; x <= cx + r; ++x) {
      Candidates(x, cy - r, p, &best);
      Candidates(x, cy + r, p, &best);
    }
    // The rows above include the corners, so the side columns leave them out and no cell is
    // visited twice.
    for (int y = cy - r + 1; y <= cy + r - 1; ++y) {
      Candidates(cx - r, y, p, &best);
      Candidates(cx + r, y, p, &best);
    }
  }
  return best;
}

engine::Vec2 RoadGraph::PointOn(const Snap& s) const {
  const Edge& e = edges_[size_t(s.edge)];
  return pos_[size_t(e.a)] + (pos_[size_t(e.b)] - pos_[size_t(e.a)]) * s.t;
}

}  // namespace platform
