#pragma once
// The road navigator: finds the way over the city's crossroad graph from the tracked car to the
// target and draws it on the map layer as line pieces joined by circles. The map on the same
// object tells it how world points land on the map (AttachMap), where the car is (SetOrigin) and
// passes its settings; the target comes from whoever sets it (SetTarget). Searches run on a
// worker thread of their own when the settings ask for it; everything the navigator calls or
// draws happens on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/ui/RectTransform.h"
#include "platform/navigator/RouteSearch.h"

namespace engine {
template <class T>
class Fields;
}

namespace platform {

class RouteWorker;

struct NavigatorSettings {
  float mapIconsScaling = 1;
  float navigatorIconsScaling = 1;
  engine::Color linesColor{1, 0.75f, 0, 1};
  int lineWidthInPx = 16;
  float rebuildLineEverySeconds = 0.5f;
  bool useThreadingForOptimization = true;
  engine::TemplateRef lineTemplate;
  engine::TemplateRef connectorCircleTemplate;
};

class RoadNavigator : public engine::Component {
 public:
  // Designer-set: the city layout the graph is built from, below the asset folder (none: the
  // graph is given by code), and how many landmark crossings the search prepares.
  std::string layoutPath;
  int landmarkCount = 8;

  // A point of the drawn route that other code may follow on screen: the map point of a
  // crossing, and its screen position as last read (PositionChanged reads it again).
  struct CrossroadPoint {
    engine::Vec2 mapPosition{0, 0};
    engine::Vec2 realPosition{0, 0};
  };

  RoadNavigator();
  ~RoadNavigator() override;
  static void Describe(engine::Fields<RoadNavigator>& f);
  void OnAwake() override;
  void OnFrame() override;
  void OnDestroy() override;

  // Set up by the map.
  void AttachMap(std::function<engine::Vec2(const engine::Vec3&)> worldToMap, engine::RectTransform* layer);
  void SetSettings(const NavigatorSettings& s);
  const NavigatorSettings& settings() const { return settings_; }
  void SetGraph(std::shared_ptr<const RoadGraph> graph);
  const RoadGraph* graph() const { return graph_.get(); }

  // The target's world point; its map position is kept from it. A target at map (0, 0) is no
  // target: the route is cleared.
  void SetTarget(const engine::Vec3& world);
  engine::Vec2 targetMapPosition() const { return targetMap_; }
  bool hasTarget() const;
  // The tracked car's world point, the start of every route.
  void SetOrigin(const engine::Vec3& world);

  // Asks for a route now (otherwise every rebuildLineEverySeconds).
  void RebuildRoute();
  void ClearRoute();
  // The route drawn, in world ground points (x, z); empty when none.
  const Route& route() const { return route_; }
  bool computesOnWorkerThread() const { return worker_ != nullptr; }
  bool searching() const;

  std::vector<CrossroadPoint>& crossroadPoints() { return points_; }
  // Every crossroad point reads its screen position again (after the layer moved).
  void PointsPositionChanged();

  // A straight connection between two map points is blocked when it crosses the rect of an
  // obstacle registered below.
  bool IsConnectionBlocked(engine::Vec2 mapA, engine::Vec2 mapB) const;
  void AddObstacle(engine::Object& o);
  void RemoveObstacle(engine::Object& o);

  // Map icons are scaled by one factor in map mode and by another in navigator mode.
  float IconScale(bool navigatorMode) const;
  void ScaleIcon(engine::Object& icon, bool navigatorMode) const;

  // Raised on the main thread whenever the drawn route changes (cleared included).
  engine::Event<const Route&> onRouteChanged;

  // The drawn pieces, for tests and scripts: lines and connector circles in use.
  int linesShown() const { return linesShown_; }
  int circlesShown() const { return circlesShown_; }
  engine::Object* routeRoot() const { return routeRoot_.Get(); }

 private:
  void StartWorker();
  void Apply(Route route);
  void Draw();
  engine::Object* Piece(std::vector<engine::Ref<engine::Object>>& pool, size_t i, const engine::TemplateRef& t,
                        const char* name);
  engine::Vec2 ToMap(engine::Vec2 ground) const;

  NavigatorSettings settings_;
  std::shared_ptr<const RoadGraph> graph_;
  std::shared_ptr<const Landmarks> landmarks_;
  std::unique_ptr<RouteSearch> search_;  // when searching on the main thread
  std::unique_ptr<RouteWorker> worker_;
  std::function<engine::Vec2(const engine::Vec3&)> worldToMap_;
  engine::Ref<engine::RectTransform> layer_;
  engine::Ref<engine::Object> routeRoot_;
  std::vector<engine::Ref<engine::Object>> lines_, circles_;
  std::vector<engine::Ref<engine::Object>> obstacles_;
  std::vector<CrossroadPoint> points_;
  Route route_;
  engine::Vec3 target_{0, 0, 0};
  engine::Vec2 targetMap_{0, 0};
  engine::Vec3 origin_{0, 0, 0};
  bool hasOrigin_ = false;
  bool targetSet_ = false;
  bool targetMoved_ = false;  // since the last request
  float sinceRebuild_ = 0;
  bool warnedNoRoute_ = false;
  uint64_t awaiting_ = 0;  // the worker request whose answer is wanted
  int linesShown_ = 0, circlesShown_ = 0;
};

}  // namespace platform
