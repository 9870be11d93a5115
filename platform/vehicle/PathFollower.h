#pragma once
// The one path follower under every car that drives itself (the AI driver, the race opponent,
// traffic): a path of points, which point is being driven to and when it counts as reached, a
// point to aim at ahead on the path, the steering towards a point, the speed a bend ahead
// allows and the pedals that hold a speed. Plain values in, plain values out.
#include <span>
#include <vector>

#include "engine/core/Math.h"

namespace platform {

struct Pedals {
  float gas = 0, brake = 0;  // 0..1
};

class PathFollower {
 public:
  std::vector<engine::Vec3> points;
  bool loop = true;           // after the last point comes the first
  int current = 0;            // the point driven to
  float reachDistance = 10;   // metres: closer than this counts as reached
  bool passedCounts = true;   // a point left behind along the way counts as reached too

  int count() const { return int(points.size()); }
  // Index i wrapped onto the path (clamped at the ends of an open path).
  int Wrap(int i) const;
  const engine::Vec3& At(int i) const { return points[size_t(Wrap(i))]; }

  // The nearest point, for a car that joins the path anywhere.
  int Nearest(const engine::Vec3& at) const;
  // Moves `current` on past the points reached from `at`; returns how many it passed.
  int Advance(const engine::Vec3& at);
  // A point `ahead` metres on along the path from where `at` stands on the way to `current`.
  engine::Vec3 Aim(const engine::Vec3& at, float ahead) const;
  // The turn at point i, 0..180 degrees on the ground.
  float BendDegrees(int i) const;
  // The speed for the next `bends` bends, slowing for each by how sharp it is (a right angle at
  // `cornerSpeed`), given the room left to slow down in.
  float SpeedAhead(const engine::Vec3& at, float straightSpeed, float cornerSpeed, int bends = 2) const;
};

// Bearing of a point given in the car's own frame, degrees right of straight ahead.
float Bearing(const engine::Vec3& local);
// The sine of that bearing (x over the distance): a share of full lock.
float SideShare(const engine::Vec3& local);
// A point `ahead` metres along a polyline of `line` from the foot of `at` on its first segment;
// beyond its end, straight on.
engine::Vec3 AimAlong(std::span<const engine::Vec3> line, const engine::Vec3& at, float ahead);
// The bend's speed: `limit` straight on, `limit` × (1 - `slowing`) at a right angle and beyond.
float BendSpeed(float bendDegrees, float limit, float slowing);
// Pedals that hold `wanted` km/h at `current`: gas in proportion below it, brake above it past
// a dead band.
Pedals HoldSpeed(float wanted, float current, float gasBand = 8, float brakeBand = 15, float deadBand = 4);

}  // namespace platform
