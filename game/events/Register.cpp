#include "game/events/Register.h"

#include "engine/core/Reflect.h"
#include "game/events/AIControllerByOrvo.h"
#include "game/events/DrivingRange.h"
#include "game/events/AbstractRaceManager.h"
#include "game/events/LapRace.h"
#include "game/events/TimeAttack.h"
#include "game/events/Tutorial.h"

namespace game {
void RegisterEvents() {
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
  RegisterDrivingRange();
}
}  // namespace game
