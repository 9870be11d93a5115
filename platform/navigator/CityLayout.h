#pragma once
// The city's road and building description (assets/city/layout.json), shared by everything that
// needs the city's shape: the route graph, the map picture. Keys this reader does not know are
// left alone, so the city can carry more data in the same file.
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
  std::vector<Node> nodes;
  std::vector<Road> roads;
  std::vector<Building> buildings;

  // The ground rectangle holding every node, road edge and building: min and max corner (x, z).
  void Bounds(engine::Vec2* min, engine::Vec2* max) const;
};

// JSON text as designer values through the engine's bounded parser, for readers that may not
// include the JSON library (game code: the map's settings records). Throws engine::JsonError.
engine::Value ParseJsonText(std::string_view json);

// Reads the layout text. On failure returns nothing and says why in *error ("roads[3]: no node
// 17"): a road naming an unknown node, a node id given twice, a missing coordinate.
std::optional<CityLayout> ParseCityLayout(std::string_view json, std::string* error);
// The same from a file.
std::optional<CityLayout> LoadCityLayout(const std::string& path, std::string* error);

}  // namespace platform
