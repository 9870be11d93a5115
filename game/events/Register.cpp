#include "game/events/Register.h"

#include "engine/core/Reflect.h"
#include "game/events/AIControllerByOrvo.h"
#include "game/events/DrivingRange.h"

namespace game {
void RegisterEvents() {
  engine::RegisterComponent<AIControllerByOrvo>("AIControllerByOrvo");
  RegisterDrivingRange();
}
}  // namespace game
