#include "game/map/Register.h"

#include "engine/core/Reflect.h"
#include "engine/core/Resources.h"
#include "game/map/Map.h"
#include "game/map/MapPictures.h"
#include "game/map/MapSettings.h"
#include "game/map/NavigationGlue.h"

namespace game {

void RegisterMap() {
  engine::RegisterComponent<Map>("Map");
  engine::RegisterComponent<NavigationPoint>("NavigationPoint");
  engine::RegisterComponent<Obstacle>("Obstacle");
  // Maps drawn from a layout when a scene first asks for them: the city's, and the small town
  // of the map's own demo scene.
  RegisterMapSettingsLoaders([](const std::string& path) -> std::shared_ptr<LevelMapSettings> {
    if (path == "map/DriveCity") return MakeCityMap("city/layout.json", "DriveCity");
    if (path == "map/MapDemo") return MakeCityMap("map/demo_layout.json", "MapDemo", 1024);
    return nullptr;
  });
  RegisterMapIcons();
}

}  // namespace game
