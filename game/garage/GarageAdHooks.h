#pragma once
// The one ad call of the garage that the shell's AdHooks do not carry: the special interstitial.
// Does nothing until the ad manager installs it.
#include <functional>

namespace game {

struct GarageAdHooks {
  std::function<void()> showSpecialInterstitial;

  static GarageAdHooks& Get();  // the current engine's
};

}  // namespace game
