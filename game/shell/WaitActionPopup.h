#pragma once
// The waiting panel: its template's buttons play the summoner's sound, ask for an interstitial
// and hide the panel.
#include "game/shell/BasePopup.h"

class WaitActionPopup : public BasePopup {
 public:
  void PlayActionSound();  // the summoner's audio source, when it has one
  void ActivateAds();      // an interstitial if one is loaded; nothing else relies on it

  static void Describe(engine::Fields<WaitActionPopup>& f);
};
