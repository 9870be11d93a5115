#pragma once
// The city's road and building description (assets/city/layout.json), the one reader of it for
// everything that needs the city's shape: the drawn city and its traffic lanes (game/world), the
// route graph, the map picture. Keys this reader does not know are left alone, so the city can
// carry more data in the same file.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Value.h"

namespace platform {

struct CityLayout {
  struct Node {
    int id = 0;
    float x = 0, z = 0;  // metres on the ground plane
  };
  struct Road {
    int from = 0, to = 0;  // node ids; every road is two-way
    float width = 8;
    int lanes = 1;  // in each direction
    std::string kind = "street";
  };
  struct Building {
    float x = 0, z = 0;  // centre
    float w = 0, d = 0, h = 0;
    engine::Color color = engine::Color::White();
  };
  // A square area: a park, or an open lot (a forecourt, the parking area, an event site).
  struct Area {
    float x = 0, z = 0, size = 100;
  };
  std::vector<Node> nodes;
  std::vector<Road> roads;
  std::vector<Building> buildings;
  std::vector<Area> parks, lots;

  // The ground rectangle holding every node, road edge and building: min and max corner (x, z).
  void Bounds(engine::Vec2* min, engine::Vec2* max) const;
  // Where node `id` sits in `nodes` (nodes.size() for an id the layout does not have).
  size_t IndexOf(int id) const;
  // Node `id` on the ground (y = 0); the origin for an unknown id.
  engine::Vec3 At(int id) const;
  // The widest road meeting node `id`, metres; 0 for a node no road meets.
  float WidestAt(int id) const;
  // Fills the look-ups above after the lists changed (the readers below do it).
  void Index();

  // The committed layout, assets/city/layout.json, read once an engine; an error line and an
  // empty layout when it cannot be read.
  static const CityLayout& Default();

 private:
  std::vector<size_t> indexOf_;  // by id, for ids up to a few times the node count
  std::vector<float> widest_;    // by index
};

// Reads the layout text. On failure returns nothing and says why in *error ("roads[3]: no node
// 17"): a road naming an unknown node, a node id given twice, a missing coordinate.
std::optional<CityLayout> ParseCityLayout(std::string_view json, std::string* error);
// The same from a file.
std::optional<CityLayout> LoadCityLayout(const std::string& path, std::string* error);

}  // namespace platform
