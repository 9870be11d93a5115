#include "game/net/Register.h"

#include "engine/core/Reflect.h"
#include "game/net/NetworkedCarSync.h"
#include "game/net/OnlineRoomManager.h"

namespace game {
void RegisterNet() {
  engine::RegisterComponent<OnlineRoomManager>("OnlineRoomManager");
  engine::RegisterComponent<NetworkedCarSync>("NetworkedCarSync");
}
}  // namespace game
