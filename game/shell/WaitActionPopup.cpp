#include "game/shell/WaitActionPopup.h"

#include "engine/audio/AudioSource.h"
#include "game/shell/ShellHooks.h"

void WaitActionPopup::Describe(engine::Fields<WaitActionPopup>& f) {
  DescribePopup(f);
  f.Operation("PlayActionSound", &WaitActionPopup::PlayActionSound).Operation("ActivateAds", &WaitActionPopup::ActivateAds);
}

void WaitActionPopup::PlayActionSound() {
  if (!Summoner) return;
  if (auto* source = Summoner->GetComponent<engine::AudioSource>()) source->Play();
}

void WaitActionPopup::ActivateAds() { AdHooks::ShowInterstitial(); }
