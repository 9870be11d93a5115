#pragma once
// A generated city of streets: a grid of crossings with jittered positions (so road lengths
// differ and shortest routes are unique), some blocks missing a road, and optionally a ring
// road around it joined to the grid's edge. Stands in for a big city where none is drawn yet:
// benchmarks and tests measure the route search on it.
#include <cstdint>

#include "platform/navigator/RoadGraph.h"

namespace platform {

struct GridGraphShape {
  int columns = 10, rows = 10;
  float spacing = 100;       // metres between neighbouring crossings
  float jitter = 0.2f;       // fraction of the spacing a crossing may move
  float missingRoads = 0.05f;  // fraction of grid roads left out
  bool ring = true;
  uint32_t seed = 1;
};

RoadGraph MakeGridGraph(const GridGraphShape& shape);

}  // namespace platform
