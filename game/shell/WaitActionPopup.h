#pragma once
// The waiting panel: its template's buttons play the summoner's sound, ask for an interstitial
// and hide the panel.
#include "game/shell/BasePopup.h"

namespace game {

class WaitActionPopup : public BasePopup {
 public:
  void PlayActionSound();  // the summoner's audio source, when it has one
  void ActivateAds();      // asks the ad manager, when it exists, for an interstitial; nothing else

  static void Describe(engine::Fields<WaitActionPopup>& f);
};

}  // namespace game
