/*
 * Keeps a drawn route up to date between a moving origin and a target. OnFrame collects the
 * worker's answers and, once per interval, calls RebuildRoute, which hands the search to the
 * worker or runs it in place; both ways end in Apply, which stores a found route, redraws it and
 * raises the event. awaiting_ holds the id of the one request whose answer still counts, 0 for
 * none, so stale answers fall away. Draw reuses pooled pieces under a root object in whose local
 * space map points are plain coordinates.
 */
#include "platform/navigator/RoadNavigator.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "platform/navigator/CityLayout.h"
#include "platform/navigator/RouteWorker.h"

namespace platform {
namespace {

// Which side of the line a->b the point p lies (positive: left).
float Side(engine::Vec2 a, engine::Vec2 b, engine::Vec2 p) {
  // The cross product of ab and ap: for a (0, 0), b (10, 0) and p (5, 3) it gives 10 * 3 - 0 * 5 =
  // 30, so p lies left.
  const engine::Vec2 ab = b - a, ap = p - a;
  return ab.x * ap.y - ab.y * ap.x;
}
bool SegmentsCross(engine::Vec2 a, engine::Vec2 b, engine::Vec2 c, engine::Vec2 d) {
  // The segments cross when each one's ends lie on opposite sides of the other; an end exactly on
  // the other's line gives 0 and counts as no crossing.
  const float s1 = Side(a, b, c), s2 = Side(a, b, d), s3 = Side(c, d, a), s4 = Side(c, d, b);
  return ((s1 > 0) != (s2 > 0)) && ((s3 > 0) != (s4 > 0)) && s1 != 0 && s2 != 0 && s3 != 0 && s4 != 0;
}
// Inside a convex quad given in order (either winding).
bool InsideQuad(const engine::Vec2 q[4], engine::Vec2 p) {
  // A point inside has the same sign against all four edges, which one depends on the winding. A
  // zero decides nothing, so points on the border count as inside.
  bool pos = false, neg = false;
  for (int i = 0; i < 4; ++i) {
    const float s = Side(q[i], q[(i + 1) % 4], p);
    pos |= s > 0;
    neg |= s < 0;
  }
  return !(pos && neg);
}

}  // namespace

RoadNavigator::RoadNavigator() = default;
// Defined here because the header only forward-declares RouteWorker, and unique_ptr needs the full
// type to delete it.
RoadNavigator::~RoadNavigator() = default;

void RoadNavigator::Describe(engine::Fields<RoadNavigator>& f) {
  f.Field("layoutPath", &RoadNavigator::layoutPath)
      .Field("landmarkCount", &RoadNavigator::landmarkCount)
      .ReadOnly("hasTarget", &RoadNavigator::hasTarget)
      .ReadOnly("targetMapPosition", &RoadNavigator::targetMapPosition)
      .ReadOnly("computesOnWorkerThread", &RoadNavigator::computesOnWorkerThread)
      .ReadOnly("linesShown", &RoadNavigator::linesShown)
      .ReadOnly("circlesShown", &RoadNavigator::circlesShown)
      .ReadOnly("routeLength", [](const RoadNavigator& n) { return n.route().length; })
      .Operation("RebuildRoute", &RoadNavigator::RebuildRoute)
      .Operation("ClearRoute", &RoadNavigator::ClearRoute);
}

void RoadNavigator::OnAwake() {
  if (layoutPath.empty()) return;
  std::string error;
  const auto layout = LoadCityLayout(engine::Resources::AssetDir() + "/" + layoutPath, &error);
  if (!layout) {
    engine::Log::Error("RoadNavigator: no road graph: " + error);
    return;
  }
  SetGraph(std::make_shared<const RoadGraph>(RoadGraph::FromLayout(*layout)));
}

void RoadNavigator::OnDestroy() { worker_.reset(); }

void RoadNavigator::AttachMap(std::function<engine::Vec2(const engine::Vec3&)> worldToMap, engine::RectTransform* layer) {
  worldToMap_ = std::move(worldToMap);
  layer_ = layer;
  Draw();  // makes the route's own layer at once, under every icon
  if (targetSet_ && worldToMap_) targetMap_ = worldToMap_(target_);  // a target given before the map came
}

void RoadNavigator::SetSettings(const NavigatorSettings& s) {
  // Compared before settings_ is overwritten; only a changed threading choice restarts the worker,
  // and an answer under way is then dropped.
  const bool threads = s.useThreadingForOptimization != settings_.useThreadingForOptimization;
  settings_ = s;
  if (threads && graph_) StartWorker();
  if (route_.found) Draw();
}

void RoadNavigator::SetGraph(std::shared_ptr<const RoadGraph> graph) {
  worker_.reset();
  graph_ = std::move(graph);
  // The landmark table is indexed by crossing, so it belongs to one graph and is built anew with
  // each; a null or empty graph gets none.
  landmarks_ = graph_ && graph_->nodeCount() > 0 ? Landmarks::Build(*graph_, landmarkCount) : nullptr;
  search_ = graph_ ? std::make_unique<RouteSearch>(graph_, landmarks_) : nullptr;
  StartWorker();
}

// Leaves worker_ null when threading is off or pointless, and RebuildRoute then uses search_ on
// the main thread. An unknown thread count, reported as 0, still gets a worker.
void RoadNavigator::StartWorker() {
  worker_.reset();
  // The old worker's answer will not come any more; a leftover id would keep searching() true with
  // the new worker and hold back the interval searches.
  awaiting_ = 0;
  // One hardware thread means a worker would only take turns with the frame.
  if (graph_ && settings_.useThreadingForOptimization && std::thread::hardware_concurrency() != 1)
    worker_ = std::make_unique<RouteWorker>(graph_, landmarks_);
}

bool RoadNavigator::hasTarget() const { return glm::length(targetMap_) > 1e-4f; }

bool RoadNavigator::searching() const { return worker_ && awaiting_ != 0; }

void RoadNavigator::SetTarget(const engine::Vec3& world) {
  const engine::Vec2 map = worldToMap_ ? worldToMap_(world) : engine::Vec2(world.x, world.z);
  // Height is left out and shifts up to 0.01 are ignored, so setting the same target each frame
  // doesn't force a new search.
  const bool moved = glm::length(engine::Vec3(world.x - target_.x, 0, world.z - target_.z)) > 0.01f;
  target_ = world;
  targetMap_ = map;
  targetSet_ = true;
  if (!hasTarget()) {
    ClearRoute();
    return;
  }
  if (moved) {
    warnedNoRoute_ = false;
    targetMoved_ = true;
    sinceRebuild_ = settings_.rebuildLineEverySeconds;  // the next frame looks for the new way
  }
}

void RoadNavigator::SetOrigin(const engine::Vec3& world) {
  origin_ = world;
  hasOrigin_ = true;
}

void RoadNavigator::OnFrame() {
  if (worker_) {
    if (auto r = worker_->TakeResult(); r && r->id == awaiting_) {
      awaiting_ = 0;
      Apply(std::move(r->route));
    }
  }
  sinceRebuild_ += engine::Time::deltaTime();
  if (sinceRebuild_ >= settings_.rebuildLineEverySeconds) {
    sinceRebuild_ = 0;
    // A search still under way for the same target is let finish: replacing it every interval
    // would starve a slow search (a frame clock faster than the wall's, a loaded machine) of
    // ever answering. A new target replaces it at once.
    if (!searching() || targetMoved_) RebuildRoute();
  }
}

void RoadNavigator::RebuildRoute() {
  if (!hasTarget()) {
    ClearRoute();
    return;
  }
  // Returning before targetMoved_ is cleared keeps the new target marked until a request can
  // really be made; OnFrame tries again after the next interval.
  if (!graph_ || !hasOrigin_) return;
  const engine::Vec2 from{origin_.x, origin_.z}, to{target_.x, target_.z};
  targetMoved_ = false;
  if (worker_)
    awaiting_ = worker_->Request(from, to);
  else
    Apply(search_->Find(from, to));
}

void RoadNavigator::ClearRoute() {
  awaiting_ = 0;  // an answer still on its way is for a target that is gone
  // The event is raised only when there was a route to lose, so clearing twice raises it once.
  const bool had = route_.found;
  route_ = Route{};
  points_.clear();
  Draw();
  if (had) onRouteChanged.Raise(route_);
}

void RoadNavigator::Apply(Route route) {
  if (!route.found) {
    // One message per target: only a new target or a found route resets the flag, so failing at
    // every interval doesn't fill the log.
    if (!warnedNoRoute_) engine::Log::Info("RoadNavigator: no route to the target");
    warnedNoRoute_ = true;
    if (route_.found) ClearRoute();
    return;
  }
  warnedNoRoute_ = false;
  route_ = std::move(route);
  points_.clear();
  // Only crossings become follow points; a route along a single road has no nodes and leaves the
  // list empty.
  for (int32_t n : route_.nodes) points_.push_back({ToMap(graph_->position(n)), {0, 0}});
  Draw();
  // Comes after Draw because it needs the root created there, whose matrix turns map points into
  // screen points.
  PointsPositionChanged();
  onRouteChanged.Raise(route_);
}

engine::Vec2 RoadNavigator::ToMap(engine::Vec2 ground) const {
  return worldToMap_ ? worldToMap_(engine::Vec3(ground.x, 0, ground.y)) : ground;
}

// Returns piece i of the pool, making it when the pool ends there. Draw asks for rising indices
// from 0, so a new piece lands at index i. Entries whose object is gone are erased first and later
// ones move up.
engine::Object* RoadNavigator::Piece(std::vector<engine::Ref<engine::Object>>& pool, size_t i, const engine::TemplateRef& t,
                                     const char* name) {
  while (pool.size() > i && !pool[i]) pool.erase(pool.begin() + long(i));
  if (i < pool.size()) return pool[i].Get();
  engine::Object* o = nullptr;
  if (t) o = engine::Instantiate(t, routeRoot_.Get());
  if (!o) {
    // Without a template a plain rectangle of the route's colour does.
    o = object().scene().CreateObject(name, routeRoot_.Get());
    o->AddComponent<engine::RectTransform>();
    o->AddComponent<engine::Image>();
  }
  o->SetName(name);
  pool.push_back(o);
  return o;
}

void RoadNavigator::Draw() {
  linesShown_ = circlesShown_ = 0;
  if (layer_ && !routeRoot_) {
    engine::Object* root = object().scene().CreateObject("Route", &layer_->object());
    auto* rt = root->AddComponent<engine::RectTransform>();
    // The root stretches over the whole layer with its pivot in the corner at anchor 0, so its
    // local coordinates are map points; piece positions, the screen matrix and the obstacle test
    // rely on that.
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->pivot = {0, 0};
    rt->sizeDelta = {0, 0};
    root->SetAsFirstSibling();  // under every icon of the layer
    routeRoot_ = root;
  }
  std::vector<engine::Vec2> pts;
  if (route_.found && routeRoot_) {
    // Find gives a found route at least one point, so front() and back() below are valid.
    for (engine::Vec2 p : route_.points) pts.push_back(ToMap(p));
    // The stretch from the car to the road and from the road to the target is drawn where
    // nothing on the map stands in the way.
    if (hasOrigin_) {
      const engine::Vec2 car = ToMap({origin_.x, origin_.z});
      if (glm::length(car - pts.front()) > 0.5f && !IsConnectionBlocked(car, pts.front())) pts.insert(pts.begin(), car);
    }
    if (glm::length(targetMap_ - pts.back()) > 0.5f && !IsConnectionBlocked(pts.back(), targetMap_)) pts.push_back(targetMap_);
  }
  const float width = float(std::max(1, settings_.lineWidthInPx));
  auto place = [&](engine::Object* o, engine::Vec2 at, engine::Vec2 size, float degrees) {
    o->SetActive(true);
    if (auto* rt = o->GetComponent<engine::RectTransform>()) {
      rt->anchorMin = rt->anchorMax = {0, 0};
      rt->pivot = {0.5f, 0.5f};
      rt->anchoredPosition = at;
      rt->sizeDelta = size;
    }
    o->transform().SetLocalEulerAngles({0, 0, degrees});
    if (auto* img = o->GetComponentInChildren<engine::Image>(true)) {
      img->color = settings_.linesColor;
      img->raycastTarget = false;
    }
  };
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    // Each piece is centred between its ends and turned about that centre: from (0, 0) to (30, 40)
    // it sits at (15, 20), is 50 long and turned by about 53 degrees.
    const engine::Vec2 a = pts[i], b = pts[i + 1], d = b - a;
    const float deg = glm::degrees(std::atan2(d.y, d.x));
    place(Piece(lines_, size_t(linesShown_), settings_.lineTemplate, "Route Line"), (a + b) * 0.5f,
          {glm::length(d), width}, deg);
    ++linesShown_;
  }
  // Circles cover the joints, not the two ends: five points give four lines and three circles.
  for (size_t i = 1; i + 1 < pts.size(); ++i) {
    place(Piece(circles_, size_t(circlesShown_), settings_.connectorCircleTemplate, "Route Circle"), pts[i], {width, width}, 0);
    ++circlesShown_;
  }
  // Pieces beyond the current count are hidden, not destroyed, and serve again when a longer route
  // comes.
  for (size_t i = size_t(linesShown_); i < lines_.size(); ++i)
    if (lines_[i]) lines_[i]->SetActive(false);
  for (size_t i = size_t(circlesShown_); i < circles_.size(); ++i)
    if (circles_[i]) circles_[i]->SetActive(false);
}

void RoadNavigator::PointsPositionChanged() {
  auto* rt = routeRoot_ ? routeRoot_->GetComponent<engine::RectTransform>() : nullptr;
  if (!rt) return;
  const engine::Mat4 toScreen = rt->localToScreenMatrix();
  for (CrossroadPoint& p : points_) p.realPosition = engine::ToScreen(toScreen, p.mapPosition);
}

bool RoadNavigator::IsConnectionBlocked(engine::Vec2 mapA, engine::Vec2 mapB) const {
  auto* root = routeRoot_ ? routeRoot_->GetComponent<engine::RectTransform>() : nullptr;
  // Without the route's root no obstacle can be brought into map points, so nothing counts as
  // blocked.
  if (!root) return false;
  for (const auto& ref : obstacles_) {
    engine::Object* o = ref.Get();
    if (!o || !o->activeInHierarchy()) continue;
    auto* rt = o->GetComponent<engine::RectTransform>();
    if (!rt) continue;
    // The obstacle's corners in map points, whatever the layer's turn and the zoom.
    engine::Vec2 q[4];
    bool ok = true;
    const auto corners = rt->GetWorldCorners();
    for (int i = 0; i < 4; ++i) ok &= root->ScreenPointToLocal(corners[size_t(i)], &q[i]);
    if (!ok) continue;
    // A connection wholly inside an obstacle crosses none of its sides, so the ends are tested as
    // well.
    if (InsideQuad(q, mapA) || InsideQuad(q, mapB)) return true;
    for (int i = 0; i < 4; ++i)
      if (SegmentsCross(mapA, mapB, q[i], q[(i + 1) % 4])) return true;
  }
  return false;
}

void RoadNavigator::AddObstacle(engine::Object& o) {
  for (const auto& r : obstacles_)
    if (r.Get() == &o) return;
  obstacles_.push_back(&o);
}

void RoadNavigator::RemoveObstacle(engine::Object& o) {
  // Entries whose object no longer exists are swept out along the way.
  std::erase_if(obstacles_, [&](const engine::Ref<engine::Object>& r) { return !r || r.Get() == &o; });
}

float RoadNavigator::IconScale(bool navigatorMode) const {
  return navigatorMode ? settings_.navigatorIconsScaling : settings_.mapIconsScaling;
}

void RoadNavigator::ScaleIcon(engine::Object& icon, bool navigatorMode) const {
  const float s = IconScale(navigatorMode);
  icon.transform().SetLocalScale({s, s, s});
}

}  // namespace platform
