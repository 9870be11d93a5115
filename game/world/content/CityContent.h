#pragma once
// The city's generated part: from the layout (platform/navigator/CityLayout.h) the assembly "DriveCity"
// lays out the ground, the drawn roads with their markings and crossings, pavements, buildings,
// parks, trees, street lamps and furniture, all static; and the traffic lanes and crossing
// signals under the scene's object "Traffic". What a designer places (spawn points, coins, gates, the screen) is in
// assets/scenes/DriveCity.json.
#include <cstddef>

namespace engine {
class Scene;
}
namespace platform {
struct CityLayout;
}

namespace game {

void RegisterCityContent();

struct CityBuildCounts {
  size_t staticObjects = 0;
  size_t trafficNodes = 0;
  size_t trafficCrossings = 0;
};
// Builds the city of `layout` into the scene; what it made.
CityBuildCounts BuildCity(engine::Scene& scene, const platform::CityLayout& layout);

}  // namespace game
