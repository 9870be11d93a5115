/*
 * Ties the world's C++ types to the names the engine knows them by, in one function that is a flat
 * list of calls without conditions. Components come first, then the resource loader, and the city
 * content last, so that the content is registered with the names before it in place.
 */
#include "game/world/Register.h"

#include "engine/core/Reflect.h"
#include "engine/core/Resources.h"
#include "game/map/NavigatorPlayer.h"
#include "game/world/CarSpawn.h"
#include "game/world/CityHud.h"
#include "game/world/EventDestinations.h"
#include "game/world/FuelStation.h"
#include "game/world/MapCoin.h"
#include "game/world/Presentation.h"
#include "game/world/RepositionCar.h"
#include "game/world/Teleporters.h"
#include "game/world/content/CityContent.h"

namespace game {

void RegisterWorld() {
  // The string matches the class name here and in the calls below, but the compiler does not link
  // the two: renaming a class leaves its registered name as it was.
  engine::RegisterComponent<SpawnSinglePlayer>("SpawnSinglePlayer");
  engine::RegisterComponent<WheelMapController>("WheelMapController");
  engine::RegisterComponent<CarCustomizationMap>("CarCustomizationMap");
  engine::RegisterComponent<CarCustomizationGamePlay>("CarCustomizationGamePlay");
  engine::RegisterComponent<RepositionCar>("RepositionCar");
  engine::RegisterComponent<Teleportar>("Teleportar");
  engine::RegisterComponent<TeleportDestination>("TeleportDestination");
  engine::RegisterComponent<TeleportDestinationSpawnpoint>("TeleportDestinationSpawnpoint");
  engine::RegisterComponent<TeleporterPopup>("TeleporterPopup");
  engine::RegisterComponent<ParkingTeleporterPopup>("ParkingTeleporterPopup");
  engine::RegisterComponent<MapCoin>("MapCoin");
  engine::RegisterComponent<PecoHandler>("PecoHandler");
  engine::RegisterComponent<PecoPopup>("PecoPopup");
  engine::RegisterComponent<DestinationPointManager>("DestinationPointManager");
  engine::RegisterComponent<CinematicCameraByOrvo>("CinematicCameraByOrvo");
  engine::RegisterComponent<CinematicCameraTobel>("CinematicCameraTobel");
  engine::RegisterComponent<FacingCamera>("FacingCamera");
  engine::RegisterComponent<SwitchInterior>("SwitchInterior");
  engine::RegisterComponent<CarWheelByOrvo>("CarWheelByOrvo");
  engine::RegisterComponent<CharacterControl>("CharacterControl");
  engine::RegisterComponent<FPS>("FPS");
  engine::RegisterComponent<OneshotSoundRandomizer>("OneshotSoundRandomizer");
  engine::RegisterComponent<PlayAnimOnAwake>("PlayAnimOnAwake");
  engine::RegisterComponent<MyVirtualCursor>("MyVirtualCursor");
  engine::RegisterComponent<MoneyLabel>("MoneyLabel");
  // Declared under game/map, yet registered with the world's types; RepositionCar looks for this
  // component on the car.
  engine::RegisterComponent<NavigatorPlayer>("NavigatorPlayer");
  // A resource type rather than a component. Only the address of Load is passed, so this line
  // itself does not call it.
  engine::Resources::AddLoader<DestinationPointObj>(&DestinationPointObj::Load);
  RegisterCityContent();
}

}  // namespace game
