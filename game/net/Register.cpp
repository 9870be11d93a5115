/*
 * Ties each networking component class to the string it is looked up by, and gives the vehicle
 * package a callback for recognising remote cars, so that package can ask without including game
 * code.
 */
#include "game/net/Register.h"

#include "engine/core/Reflect.h"
#include "game/net/NetworkedCarSync.h"
#include "game/net/OnlineRoomManager.h"
#include "game/net/OwnershipFilters.h"
#include "game/net/TuningOverNetwork.h"
#include "platform/vehicle/VehicleSettings.h"

namespace game {
void RegisterNet() {
  // The string stands apart from the class name, so renaming a class does not rename its
  // registration.
  engine::RegisterComponent<OnlineRoomManager>("OnlineRoomManager");
  engine::RegisterComponent<NetworkedCarSync>("NetworkedCarSync");
  engine::RegisterComponent<TuningOverNetwork>("TuningOverNetwork");
  engine::RegisterComponent<PlayerNameOverNetwork>("PlayerNameOverNetwork");
  engine::RegisterComponent<RemoveObjectIfNotMine>("RemoveObjectIfNotMine");
  engine::RegisterComponent<RemoveUnnecesaryMultiplayerScripts>("RemoveUnnecesaryMultiplayerScripts");
  // The vehicle package's dashboard and engine sounds ask this of every car.
  platform::VehicleSettings::Get().isRemoteCopy = [](const engine::Object& car) { return IsRemoteCarCopy(car); };
}
}  // namespace game
