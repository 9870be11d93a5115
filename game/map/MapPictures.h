#pragma once
// The map's pictures, drawn by code: the city seen from above (roads and buildings of the city
// layout) and the icons the map and its route use.
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"
#include "game/map/MapSettings.h"
#include "platform/navigator/CityLayout.h"

namespace game {

// The world rectangle a city's map covers: the layout's bounds with a margin, and the
// picture's size in pixels for it (the longer side `longSide` pixels, square pixels).
struct CityMapArea {
  engine::Vec2 baseOffset{0, 0};
  engine::Vec2 realMapScale{0, 0};
  int width = 0, height = 0;
};
CityMapArea AreaOf(const platform::CityLayout& layout, int longSide, float marginMetres = 40);

// The top-down picture of the layout over that area: ground, roads by their width and kind,
// buildings by their footprint and colour.
std::shared_ptr<engine::Texture> DrawCityMap(const platform::CityLayout& layout, const CityMapArea& area);

// Reads the layout file below the asset folder, draws its picture (registered as the sprite
// "map/NAME") and gives the LevelMapSettings for it. Null (with an error line) when the layout
// cannot be read.
std::shared_ptr<LevelMapSettings> MakeCityMap(const std::string& layoutPath, const std::string& name, int longSide = 2048);

// The icon pictures: "map/PlayerArrow", "map/TargetPin", "map/OtherCar", "map/Dot".
void RegisterMapIcons();

}  // namespace game
