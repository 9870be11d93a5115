#pragma once
// A notice that goes away by itself: each time its object is shown, it hides the object again
// after `seconds` of game time, so a player is never left with a message and no way to close it.
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace game {

class HideAfterSeconds : public engine::Component {
 public:
  float seconds = 3;

  void OnEnable() override;
  void Hide();

  static void Describe(engine::Fields<HideAfterSeconds>& f);
};

}  // namespace game
