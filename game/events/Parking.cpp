/*
 * Runs a parking visit from the hold countdown to the choice made after a win. Enabling a level
 * rearms its countdown, and the spot then starts or resets that countdown as the local car's
 * bounds move in and out of its box. LevelWin pays and opens the win popup with the manager's
 * object as summoner. The popup finds the manager again through that summoner, so its buttons lead
 * back to NextLevel or BackToFreeDrive.
 */
#include "game/events/Parking.h"

#include "engine/physics/Collider.h"
#include "game/shell/PopupManager.h"
#include "game/shell/Wallet.h"
#include "game/world/LocalCar.h"
#include "game/world/Teleporters.h"

namespace game {

void ParkingLevel::Describe(engine::Fields<ParkingLevel>& f) { f.Field("timer", &ParkingLevel::timer); }

void ParkingLevel::OnEnable() {
  if (platform::CountdownTimer* t = timer.Get()) t->Rearm();
}

// ---- the manager ---------------------------------------------------------------------------

void ParkingLevelsManager::Describe(engine::Fields<ParkingLevelsManager>& f) {
  f.Field("levels", &ParkingLevelsManager::levels)
      .Operation("LevelWin", &ParkingLevelsManager::LevelWin)
      .Operation("NextLevel", &ParkingLevelsManager::NextLevel)
      .Operation("BackToFreeDrive", &ParkingLevelsManager::BackToFreeDrive);
}

void ParkingLevelsManager::LevelWin() {
  Wallet::Add(kWinMoney);
  PopupManager::Instance().ShowPopup<LevelWinPopup>("", "", &object());
}

// Switches no level itself: it swaps the win popup for the teleporter's offer, and the player
// picks from there.
void ParkingLevelsManager::NextLevel() {
  PopupManager::Instance().HidePopup<LevelWinPopup>();
  // No summoner: the offer keeps the teleporter that last showed it, so its buttons still work.
  PopupManager::Instance().ShowPopup<ParkingTeleporterPopup>("Parking Event", "Can you park the car like a pro?");
}

// Switches off the whole list, since no current level is tracked; empty entries are skipped.
void ParkingLevelsManager::BackToFreeDrive() {
  for (auto& level : levels)
    if (level) level->object().SetActive(false);
}

// ---- the spot ------------------------------------------------------------------------------

void ParkingSpot::Describe(engine::Fields<ParkingSpot>& f) {
  f.Field("timer", &ParkingSpot::timer).ReadOnly("carInside", &ParkingSpot::carInside);
}

void ParkingSpot::OnTriggerStay(engine::Collider& other) {
  if (!IsLocalPlayerContact(other)) return;
  auto* box = object().GetComponent<engine::BoxCollider>();
  platform::CountdownTimer* t = timer.Get();
  if (!box || !t) return;
  engine::Bounds spot = box->bounds(), car = other.bounds();
  // Two opposite corners are enough for axis-aligned bounds: with a spot from 0 to 4 on one axis,
  // a car from 1 to 3 fits, while one from 3 to 5 fails on its max.
  carInside_ = spot.Contains(car.min) && spot.Contains(car.max);
  if (carInside_) {
    // Contact repeats each physics step, so a countdown already running is left alone.
    if (!t->isCounting) t->StartTimer();
    return;
  }
  // Partly outside, the hold starts over: time gathered so far is dropped, not paused.
  if (engine::Object* c = t->container()) c->SetActive(false);
  t->StopTimer();
  t->ResetTimer();
}

// ---- the win popup -------------------------------------------------------------------------

void LevelWinPopup::Describe(engine::Fields<LevelWinPopup>& f) {
  DescribePopup(f);
  f.Field("CloseButton", &LevelWinPopup::CloseButton)
      .Field("NextLevel", &LevelWinPopup::NextLevel)
      .Operation("ClosePopup", &LevelWinPopup::ClosePopup);
}

// Rewires both buttons after the base class has cleared its own state. The listeners hold refs and
// test them at the click, because the manager or popup may be gone by then. Without a manager,
// Close still hides the popup and Next does nothing.
void LevelWinPopup::ClearCallbacks() {
  BasePopup::ClearCallbacks();
  engine::Ref<LevelWinPopup> self(this);
  engine::Ref<AbstractRaceManager> manager;
  if (engine::Object* s = Summoner.Get()) manager = engine::Ref<AbstractRaceManager>(s->GetComponent<AbstractRaceManager>());
  if (engine::Button* close = CloseButton.Get()) {
    close->onClick.RemoveAllListeners();
    close->onClick.AddListener([self, manager] {
      if (auto* m = manager.Get()) m->BackToFreeDrive();
      if (auto* p = self.Get()) p->Hide();
    });
  }
  if (engine::Button* next = NextLevel.Get()) {
    next->onClick.RemoveAllListeners();
    if (manager)
      next->onClick.AddListener([manager] {
        if (auto* m = manager.Get()) m->NextLevel();
      });
  }
}

// Hides without calling the manager, so the levels stay as they are.
void LevelWinPopup::ClosePopup() {
  if (engine::Button* b = CloseButton.Get()) b->onClick.RemoveAllListeners();
  if (engine::Button* b = NextLevel.Get()) b->onClick.RemoveAllListeners();
  Hide();
}

}  // namespace game
