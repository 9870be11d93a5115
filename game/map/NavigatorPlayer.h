#pragma once
// The local-car marker on every car: `isMine` is true on the car the local player owns, as its
// network object says. City triggers find it above the touching collider to tell the player's
// car from other players'.
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace game {

class NavigatorPlayer : public engine::Component {
 public:
  bool isMine = false;

  void OnStart() override;
  static void Describe(engine::Fields<NavigatorPlayer>& f);
};

}  // namespace game
