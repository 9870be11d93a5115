/*
 * Finds the shortest way between two positions on the road graph with A*, guided by precomputed
 * distances to a few landmark crossings. Find snaps both positions to roads and turns each into
 * two seeds, the ends of its road with the cost of getting there; Search runs between these seeds
 * with Estimate as its lower bound, and Find builds the route's points from the crossings
 * returned. The per-crossing arrays and goals_ are scratch data, so one object can run only one
 * search at a time.
 */
#include "platform/navigator/RouteSearch.h"

#include <algorithm>
#include <limits>
#include <queue>

namespace platform {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Every crossing's road distance from `source` (Dijkstra).
void DistancesFrom(const RoadGraph& g, int32_t source, std::vector<float>* out) {
  out->assign(g.nodeCount(), kInf);
  using Item = std::pair<float, int32_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  (*out)[size_t(source)] = 0;
  open.push({0, source});
  while (!open.empty()) {
    auto [d, n] = open.top();
    open.pop();
    // Improved distances are pushed again instead of updated in place, so an outdated larger entry
    // is skipped here.
    if (d > (*out)[size_t(n)]) continue;
    for (int32_t a = g.firstArc(n); a < g.firstArc(n + 1); ++a) {
      const RoadGraph::Arc& arc = g.arcs()[a];
      const float nd = d + arc.length;
      if (nd < (*out)[size_t(arc.to)]) {
        (*out)[size_t(arc.to)] = nd;
        open.push({nd, arc.to});
      }
    }
  }
}

}  // namespace

std::shared_ptr<const Landmarks> Landmarks::Build(const RoadGraph& graph, int count) {
  auto lm = std::make_shared<Landmarks>();
  const size_t n = graph.nodeCount();
  if (n == 0 || count <= 0) return lm;
  count = int(std::min<size_t>(size_t(count), n));
  std::vector<std::vector<float>> rows;
  std::vector<float> nearest(n, kInf), d;
  // Far apart: start from the crossing farthest from crossing 0, then always the one farthest
  // from every landmark so far (ignoring what cannot be reached).
  DistancesFrom(graph, 0, &d);
  // Unreachable crossings stay at infinity and are passed over, so the landmarks all lie in the
  // part connected to crossing 0; elsewhere Bound gives 0 and the straight distance alone guides
  // the search.
  auto farthest = [&](const std::vector<float>& score) {
    int32_t best = 0;
    for (size_t i = 0; i < n; ++i)
      if (score[i] != kInf && (score[best] == kInf || score[i] > score[size_t(best)])) best = int32_t(i);
    return best;
  };
  int32_t next = farthest(d);
  for (int l = 0; l < count; ++l) {
    DistancesFrom(graph, next, &d);
    for (size_t i = 0; i < n; ++i) nearest[i] = std::min(nearest[i], d[i]);
    rows.push_back(d);
    next = farthest(nearest);
  }
  lm->count_ = count;
  lm->dist_.resize(n * size_t(count));
  for (size_t i = 0; i < n; ++i)
    for (int l = 0; l < count; ++l) lm->dist_[i * size_t(count) + size_t(l)] = rows[size_t(l)][i];
  return lm;
}

// Roads run both ways, so by the triangle inequality two crossings are at least as far apart as
// their distances to one landmark differ: 900 and 400 metres mean 500 or more.
float Landmarks::Bound(int32_t n, int32_t goal) const {
  const float* a = &dist_[size_t(n) * size_t(count_)];
  const float* b = &dist_[size_t(goal) * size_t(count_)];
  float best = 0;
  for (int l = 0; l < count_; ++l) {
    // A landmark that cannot reach one of the two says nothing about their distance.
    if (a[l] == kInf || b[l] == kInf) continue;
    best = std::max(best, std::abs(a[l] - b[l]));
  }
  return best;
}

RouteSearch::RouteSearch(std::shared_ptr<const RoadGraph> graph, std::shared_ptr<const Landmarks> landmarks)
    : graph_(std::move(graph)), landmarks_(std::move(landmarks)) {
  const size_t n = graph_->nodeCount();
  stamp_.assign(n, 0);
  g_.resize(n);
  h_.resize(n);
  parent_.resize(n);
  done_.resize(n);
  // A table without landmarks is dropped, because Bound would index into an empty array.
  if (landmarks_ && landmarks_->count() == 0) landmarks_.reset();
}

void RouteSearch::Begin() {
  // Raising the stamp makes all per-crossing values stale at once, so a search pays only for the
  // crossings it touches.
  if (++current_ == 0) {  // the stamps wrapped: forget them all once
    std::fill(stamp_.begin(), stamp_.end(), 0);
    current_ = 1;
  }
  heap_.clear();
  settled_ = 0;
}

// Roads are straight between crossings, so neither the straight distance nor the landmark bound
// exceeds the real way. The larger of them is still a lower bound, and so is the smallest sum over
// the goals with their closing costs.
float RouteSearch::Estimate(int32_t n) {
  const engine::Vec2 p = graph_->position(n);
  float best = kInf;
  for (const Seed& goal : goals_) {
    float h = glm::length(graph_->position(goal.node) - p);
    if (landmarks_) h = std::max(h, landmarks_->Bound(n, goal.node));
    best = std::min(best, h + goal.cost);
  }
  return best;
}

bool RouteSearch::Search(std::span<const Seed> from, std::span<const Seed> to, std::vector<int32_t>* path, float* cost,
                         const std::function<bool()>& cancelled) {
  Begin();
  // Only a view of the caller's seeds, which Estimate reads; it is valid just while this search
  // runs.
  goals_ = to;
  auto greater = [](const std::pair<float, int32_t>& x, const std::pair<float, int32_t>& y) { return x.first > y.first; };
  auto touch = [&](int32_t n) {
    if (stamp_[size_t(n)] != current_) {
      stamp_[size_t(n)] = current_;
      g_[size_t(n)] = kInf;
      h_[size_t(n)] = -1;
      done_[size_t(n)] = 0;
    }
  };
  for (const Seed& s : from) {
    touch(s.node);
    if (s.cost < g_[size_t(s.node)]) {
      g_[size_t(s.node)] = s.cost;
      parent_[size_t(s.node)] = -1;
      h_[size_t(s.node)] = Estimate(s.node);
      heap_.push_back({s.cost + h_[size_t(s.node)], s.node});
      std::push_heap(heap_.begin(), heap_.end(), greater);
    }
  }
  float best = kInf;
  int32_t bestGoal = -1;
  const RoadGraph::Arc* arcs = graph_->arcs();
  while (!heap_.empty()) {
    const auto [f, n] = heap_.front();
    if (f >= best) break;  // nothing left can beat the goal reached
    std::pop_heap(heap_.begin(), heap_.end(), greater);
    heap_.pop_back();
    if (done_[size_t(n)]) continue;
    done_[size_t(n)] = 1;
    // The callback is asked once per 256 settled crossings. Cancelling returns false as a missing
    // path does, with path and cost untouched.
    if ((++settled_ & 255) == 0 && cancelled && cancelled()) return false;
    const float gn = g_[size_t(n)];
    // The first goal settled need not win: one reached at 100 with 50 to go totals 150 and loses
    // to one reached at 120 with 10 to go.
    for (const Seed& goal : to)
      if (goal.node == n && gn + goal.cost < best) {
        best = gn + goal.cost;
        bestGoal = n;
      }
    for (int32_t a = graph_->firstArc(n), end = graph_->firstArc(n + 1); a < end; ++a) {
      const int32_t m = arcs[a].to;
      touch(m);
      const float gm = gn + arcs[a].length;
      if (gm < g_[size_t(m)] && !done_[size_t(m)]) {
        g_[size_t(m)] = gm;
        parent_[size_t(m)] = n;
        // The estimate doesn't depend on the way taken, so it is worked out once per crossing and
        // search; -1 marks it as missing.
        if (h_[size_t(m)] < 0) h_[size_t(m)] = Estimate(m);
        heap_.push_back({gm + h_[size_t(m)], m});
        std::push_heap(heap_.begin(), heap_.end(), greater);
      }
    }
  }
  if (bestGoal < 0) return false;
  if (cost) *cost = best;
  if (path) {
    path->clear();
    // Start seeds have parent -1, which ends the walk back.
    for (int32_t n = bestGoal; n >= 0; n = parent_[size_t(n)]) path->push_back(n);
    std::reverse(path->begin(), path->end());
  }
  return true;
}

bool RouteSearch::Search(int32_t from, int32_t to, std::vector<int32_t>* path, float* cost) {
  const Seed s{from, 0}, t{to, 0};
  return Search(std::span(&s, 1), std::span(&t, 1), path, cost);
}

Route RouteSearch::Find(engine::Vec2 from, engine::Vec2 to, const std::function<bool()>& cancelled) {
  Route route;
  const auto a = graph_->Nearest(from), b = graph_->Nearest(to);
  if (!a || !b) return route;
  const RoadGraph::Edge& ea = graph_->edge(a->edge);
  const RoadGraph::Edge& eb = graph_->edge(b->edge);
  // A snap at 0.3 of a 100 metre road costs 30 to its a end and 70 to its b end.
  const Seed starts[2] = {{ea.a, a->t * ea.length}, {ea.b, (1 - a->t) * ea.length}};
  const Seed goals[2] = {{eb.a, b->t * eb.length}, {eb.b, (1 - b->t) * eb.length}};
  float cost = kInf;
  std::vector<int32_t> nodes;
  const bool viaGraph = Search(starts, goals, &nodes, &cost, cancelled);
  // False from Search can mean either case, so the callback is asked again: a cancelled search
  // must not go on to the same-road case.
  if (!viaGraph && cancelled && cancelled()) return route;
  // Both points on one road: straight along it, unless going round is somehow shorter.
  if (a->edge == b->edge && std::abs(a->t - b->t) * ea.length <= cost) {
    // cost is still infinity when Search found nothing, so two points on one road get their direct
    // stretch even then; nodes stays empty.
    route.found = true;
    route.length = std::abs(a->t - b->t) * ea.length;
    route.points = {a->point, b->point};
    return route;
  }
  if (!viaGraph) return route;
  route.found = true;
  route.length = cost;
  route.nodes = std::move(nodes);
  route.points.reserve(route.nodes.size() + 2);
  route.points.push_back(a->point);
  for (int32_t n : route.nodes) route.points.push_back(graph_->position(n));
  route.points.push_back(b->point);
  // A snapped point on a crossing repeats it; draw it once.
  route.points.erase(std::unique(route.points.begin(), route.points.end()), route.points.end());
  return route;
}

}  // namespace platform
