/*
 * Opens a refill popup when the local player's car enters the station, hides it when the car
 * leaves, and prices the refill from the distance driven. Both trigger methods ignore other
 * colliders through IsLocalPlayerContact. The popup's buttons are wired in ClearCallbacks, which
 * also writes the price; refilling moves the last-refill mark up to the current distance, so the
 * next price starts again from 0.
 */
#include "game/world/FuelStation.h"

#include <cmath>

#include "engine/core/Object.h"
#include "game/shell/PopupManager.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/WaitActionPopup.h"
#include "game/world/LocalCar.h"

namespace game {

void PecoHandler::OnTriggerEnter(engine::Collider& other) {
  if (!IsLocalPlayerContact(other)) return;
  PopupManager::Instance().ShowPopup<PecoPopup>(kTitle, "", &object());
}

void PecoHandler::OnTriggerExit(engine::Collider& other) {
  if (!IsLocalPlayerContact(other)) return;
  PopupManager::Instance().HidePopup<PecoPopup>();
}

long long PecoPopup::Price() {
  double km = double(ProfileStore::ReadFloat("km")) - double(ProfileStore::ReadFloat("last_refill_km"));
  // With km at 120.5 and the last refill at 100 this is 20.5 x 15 = 307.5, cut to 307. The clamp
  // below keeps the value within long long before the cast.
  double p = std::trunc(km * double(kPricePerKm));
  if (!std::isfinite(p)) return 0;
  return (long long)std::clamp(p, -9.0e15, 9.0e15);
}

void PecoPopup::ClearCallbacks() {
  BasePopup::ClearCallbacks();
  engine::Ref<PecoPopup> self(this);
  if (engine::Button* close = CloseButton.Get()) {
    close->onClick.RemoveAllListeners();
    close->onClick.AddListener([self] {
      if (auto* p = self.Get()) p->Hide();
    });
  }
  if (engine::Button* action = ActionButton.Get()) {
    action->onClick.RemoveAllListeners();
    // Without a Summoner the button stays without a handler, so no refill can start from it.
    if (Summoner)
      action->onClick.AddListener([self] {
        if (auto* p = self.Get()) p->RefillWithFuel();
      });
  }
  if (engine::Text* t = price.Get()) t->text = std::to_string(Price());
}

void PecoPopup::RefillWithFuel() {
  Hide();
  ProfileStore::WriteFloat("last_refill_km", ProfileStore::ReadFloat("km"));
  PopupManager::Instance().ShowPopup<WaitActionPopup>(kWaitTitle, "", Summoner.Get());
}

// Strips the handlers as well as hiding, so ClearCallbacks has to run again before the buttons
// respond.
void PecoPopup::Close() {
  if (engine::Button* b = CloseButton.Get()) b->onClick.RemoveAllListeners();
  if (engine::Button* b = ActionButton.Get()) b->onClick.RemoveAllListeners();
  Hide();
}

void PecoPopup::Describe(engine::Fields<PecoPopup>& f) {
  DescribePopup(f);
  f.Field("CloseButton", &PecoPopup::CloseButton)
      .Field("ActionButton", &PecoPopup::ActionButton)
      .Field("price", &PecoPopup::price)
      .Operation("RefillWithFuel", &PecoPopup::RefillWithFuel)
      .Operation("Close", &PecoPopup::Close);
}

}  // namespace game
