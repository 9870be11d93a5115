#include "game/shell/WaitActionPopup.h"

#include "engine/audio/AudioSource.h"
#include "game/shell/ShellHooks.h"

namespace game {

void WaitActionPopup::Describe(engine::Fields<WaitActionPopup>& f) {
  DescribePopup(f);
  f.Operation("PlayActionSound", &WaitActionPopup::PlayActionSound).Operation("ActivateAds", &WaitActionPopup::ActivateAds);
}

void WaitActionPopup::PlayActionSound() {
  if (!Summoner) return;
  if (auto* source = Summoner->GetComponent<engine::AudioSource>()) source->Play();
}

void WaitActionPopup::ActivateAds() {
  // The ad manager's single instance is asked, when there is one; nothing else depends on it.
  if (AdHooks::InstanceExists()) AdHooks::ShowInterstitial();
}

}  // namespace game
