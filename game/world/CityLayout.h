#pragma once
// The city's road network and building plots as assets/city/layout.json describes them: nodes
// in metres on the ground (y = 0), two-way roads between them with their width, lanes each way
// and kind, and buildings by centre, footprint, height and colour. One description feeds the
// drawn roads, the traffic lanes, the navigator's graph and the map picture.
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace game {

struct CityNode {
  int id = 0;
  float x = 0, z = 0;
};

struct CityRoad {
  int from = 0, to = 0;
  float width = 10;
  int lanes = 1;         // in each direction
  std::string kind;      // "street", "avenue", "ring" or "highway"
};

struct CityBuilding {
  float x = 0, z = 0, w = 10, d = 10, h = 10;
  engine::Color color{0.8f, 0.8f, 0.8f, 1};
};

// A square area: a park, or an open lot (a forecourt, the parking area, an event site).
struct CityArea {
  float x = 0, z = 0, size = 100;
};

struct CityLayout {
  std::vector<CityNode> nodes;  // nodes[i].id == i
  std::vector<CityRoad> roads;
  std::vector<CityBuilding> buildings;
  std::vector<CityArea> parks, lots;

  // Reads a layout from JSON text; false with what was wrong (and nothing kept) for text that is
  // not a layout: unknown node ids, widths or lanes out of range, sizes that are not positive.
  bool Parse(const std::string& text, std::string* error);
  // The committed layout, assets/city/layout.json; an error line and an empty layout when it
  // cannot be read.
  static const CityLayout& Default();

  engine::Vec3 At(int node) const { return {nodes[size_t(node)].x, 0, nodes[size_t(node)].z}; }
  // The widest road meeting a node, metres; 0 for a node no road meets.
  float WidestAt(int node) const;

 private:
  std::vector<float> widest_;
};

}  // namespace game
