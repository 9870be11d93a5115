/*
 * Copies the network object's answer into isMine once, at start; a car without one logs an error
 * and isMine keeps the value it had.
 */
#include "game/map/NavigatorPlayer.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "platform/online/NetworkObject.h"

namespace game {

void NavigatorPlayer::OnStart() {
  auto* net = object().GetComponent<platform::NetworkObject>();
  if (!net) {
    engine::Log::Error("NavigatorPlayer on '" + object().name() + "': no network object to ask whose car it is");
    return;
  }
  isMine = net->IsMine();
}

void NavigatorPlayer::Describe(engine::Fields<NavigatorPlayer>& f) { f.Field("isMine", &NavigatorPlayer::isMine); }

}  // namespace game
