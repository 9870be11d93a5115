/*
 * Generates a road network for a given shape: a grid of crossings shifted at random, with some
 * inner roads left out, and on request a ring road around it. The random numbers are seeded from
 * the shape, so the order of the draws is part of the result.
 */
#include "platform/navigator/GridGraph.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace platform {

RoadGraph MakeGridGraph(const GridGraphShape& s) {
  std::mt19937 rng(s.seed);
  std::uniform_real_distribution<float> unit(-1, 1), chance(0, 1);
  RoadGraph::Builder b;
  // Row by row, matching the order of the AddNode calls: with 3 columns, column 2 of row 1 is 5.
  auto at = [&](int c, int r) { return int32_t(r * s.columns + c); };
  for (int r = 0; r < s.rows; ++r)
    for (int c = 0; c < s.columns; ++c)
      b.AddNode({(float(c) + unit(rng) * s.jitter) * s.spacing, (float(r) + unit(rng) * s.jitter) * s.spacing});
  for (int r = 0; r < s.rows; ++r)
    for (int c = 0; c < s.columns; ++c) {
      // The outer roads always stay, so the grid holds together.
      const bool outer = r == 0 || c == 0 || r == s.rows - 1 || c == s.columns - 1;
      // Each crossing adds only its right and lower road, so no road is added twice. Outer roads
      // skip the random draw.
      if (c + 1 < s.columns && (outer || chance(rng) >= s.missingRoads)) b.AddRoad(at(c, r), at(c + 1, r));
      if (r + 1 < s.rows && (outer || chance(rng) >= s.missingRoads)) b.AddRoad(at(c, r), at(c, r + 1));
    }
  if (s.ring) {
    // A circle of crossings outside the grid, each joined to the grid's border every few steps.
    const float cx = float(s.columns - 1) * s.spacing / 2, cz = float(s.rows - 1) * s.spacing / 2;
    const float radius = std::hypot(cx, cz) + 2 * s.spacing;
    const int count = std::max(8, int(2 * std::numbers::pi_v<float> * radius / s.spacing));
    const int32_t first = int32_t(s.columns * s.rows);
    for (int i = 0; i < count; ++i) {
      const float a = 2 * std::numbers::pi_v<float> * float(i) / float(count);
      b.AddNode({cx + radius * std::cos(a), cz + radius * std::sin(a)});
    }
    for (int i = 0; i < count; ++i) b.AddRoad(first + i, first + (i + 1) % count);
    for (int i = 0; i < count; i += 4) {
      // The border crossing in the ring point's direction.
      const float a = 2 * std::numbers::pi_v<float> * float(i) / float(count);
      const float dx = std::cos(a), dz = std::sin(a);
      // The distance from the centre to the grid's border along this direction. With 5 columns and
      // rows spaced 100, direction (1, 0) gives 200, so point (400, 200) and crossing column 4,
      // row 2.
      const float t = std::min(dx != 0 ? cx / std::abs(dx) : 1e30f, dz != 0 ? cz / std::abs(dz) : 1e30f);
      const int c = std::clamp(int(std::lround((cx + dx * t) / s.spacing)), 0, s.columns - 1);
      const int r = std::clamp(int(std::lround((cz + dz * t) / s.spacing)), 0, s.rows - 1);
      b.AddRoad(first + i, at(c, r));
    }
  }
  return std::move(b).Build();
}

}  // namespace platform
