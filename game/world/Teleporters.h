#pragma once
// Teleport gates: a gate's trigger offers an event in a popup when the local player's car
// drives in; accepting puts the car, stopped, on the lowest free start spot of that event. Each
// start spot tells its event manager that a car arrived and remembers whether one stands on it.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/physics/ContactListener.h"
#include "engine/ui/Button.h"
#include "game/events/AbstractRaceManager.h"
#include "game/shell/BasePopup.h"

namespace game {

class TeleportDestinationSpawnpoint : public engine::Component, public engine::ContactListener {
 public:
  engine::Ref<AbstractRaceManager> raceManager;
  bool isEmpty = true;

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  static void Describe(engine::Fields<TeleportDestinationSpawnpoint>& f);
};

class TeleportDestination : public engine::Component {
 public:
  std::vector<engine::Ref<TeleportDestinationSpawnpoint>> teleportDestinations;

  void RandomTeleport();
  void IndexTeleport(int32_t index);
  void ToSpawnpoint(engine::Object& positionToMove);
  static void Describe(engine::Fields<TeleportDestination>& f);
};

class Teleportar : public engine::Component, public engine::ContactListener {
 public:
  engine::Ref<TeleportDestination> teleporterDestination;
  bool isDragRace = false;
  bool isParkingLevel = false;

  static constexpr const char* kDragTitle = "Drag Race Event";
  static constexpr const char* kDragDescription =
      "You can race with friends on drag strip. \n Do you want to go to the drag strip to start a rece ? ";
  static constexpr const char* kParkingTitle = "Parking Event";
  static constexpr const char* kParkingDescription = "Can you park the car like a pro? ";

  void OnStart() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  static void Describe(engine::Fields<Teleportar>& f);
};

class TeleporterPopup : public BasePopup {
 public:
  engine::Ref<engine::Button> CloseButton;
  engine::Ref<engine::Button> TeleportButton;

  void ClearCallbacks() override;
  void Close();
  static void Describe(engine::Fields<TeleporterPopup>& f);
};

// The parking ladder's offer popup. Its level buttons call IndexTeleport of the gate that showed
// it; the ladder itself (levels, wins) is the parking challenge's.
class ParkingTeleporterPopup : public BasePopup {
 public:
  engine::Ref<engine::Button> CloseButton;
  std::vector<engine::Ref<engine::Button>> Levels;  // button i teleports to start spot i
  engine::Ref<TeleportDestination> td;               // kept for designers; the buttons use the summoner's

  void ClearCallbacks() override;
  void ClosePopup();
  static void Describe(engine::Fields<ParkingTeleporterPopup>& f);
};

}  // namespace game
