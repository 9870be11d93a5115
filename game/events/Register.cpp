#include "game/events/Register.h"

#include "engine/core/Reflect.h"
#include "game/events/AIControllerByOrvo.h"

namespace game {
void RegisterEvents() { engine::RegisterComponent<AIControllerByOrvo>("AIControllerByOrvo"); }
}  // namespace game
