#include "game/net/Register.h"

#include "engine/core/Reflect.h"
#include "game/net/OnlineRoomManager.h"

namespace game {
void RegisterNet() { engine::RegisterComponent<OnlineRoomManager>("OnlineRoomManager"); }
}  // namespace game
