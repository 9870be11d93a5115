/*
 * Makes the event components known to the engine under string names, each spelled like its C++
 * class. One function does it in a straight run without conditions or state: first the single
 * types, then two calls that register the driving range and the race tracks.
 */
#include "game/events/Register.h"

#include "engine/core/Reflect.h"
#include "game/events/AIControllerByOrvo.h"
#include "game/events/DragRace.h"
#include "game/events/DrivingRange.h"
#include "game/events/Parking.h"
#include "game/events/SpeedCamera.h"
#include "game/events/AbstractRaceManager.h"
#include "game/events/LapRace.h"
#include "game/events/RaceTracks.h"
#include "game/events/TimeAttack.h"
#include "game/events/Tutorial.h"

namespace game {
void RegisterEvents() {
  // The string is the key that scene files use and the template argument is the type behind it. A
  // class can be renamed while its string stays, but a changed string no longer matches the scenes
  // that name the old one.
  engine::RegisterComponent<AIControllerByOrvo>("AIControllerByOrvo");
  engine::RegisterComponent<AbstractRaceManager>("AbstractRaceManager");
  engine::RegisterComponent<CheckPointScript>("CheckPointScript");
  engine::RegisterComponent<RaceManager>("RaceManager");
  engine::RegisterComponent<TimeAtackCheckPoint>("TimeAtackCheckPoint");
  engine::RegisterComponent<TimeAtackRacemanager>("TimeAtackRacemanager");
  engine::RegisterComponent<TutorialUI>("TutorialUI");
  engine::RegisterComponent<TutorialMaster>("TutorialMaster");
  engine::RegisterComponent<TutorialCheckpointTrigger>("TutorialCheckpointTrigger");
  engine::RegisterComponent<TutorialUiPopup>("TutorialUiPopup");
  engine::RegisterComponent<TutorialSpawnPoints>("TutorialSpawnPoints");
  engine::RegisterComponent<DragRaceManager>("DragRaceManager");
  engine::RegisterComponent<DragRaceFinishline>("DragRaceFinishline");
  engine::RegisterComponent<DragRaceStartingPoint>("DragRaceStartingPoint");
  engine::RegisterComponent<DragRaceInfoPopup>("DragRaceInfoPopup");
  engine::RegisterComponent<ParkingLevel>("ParkingLevel");
  engine::RegisterComponent<ParkingLevelsManager>("ParkingLevelsManager");
  engine::RegisterComponent<ParkingSpot>("ParkingSpot");
  engine::RegisterComponent<LevelWinPopup>("LevelWinPopup");
  engine::RegisterComponent<SpeedCamera>("SpeedCamera");
  // What these two calls register is kept out of the list above; RaceCarSpawn, for one, is not in
  // it.
  RegisterDrivingRange();
  RegisterRaceTracks();
}
}  // namespace game
