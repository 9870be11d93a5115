/*
 * Carries a drag race from arrival to finish. An arriving car is added to the manager's player
 * list, and the length of that list decides between a solo start, an info popup and a start for
 * two. The countdown timer sits on the manager's own object, while the finish line holds a
 * reference to the race clock it stops. Crossing the line with a local car also resets the
 * manager, which empties the list so that the next arrival counts as the first again.
 */
#include "game/events/DragRace.h"

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "game/map/NavigatorPlayer.h"
#include "game/shell/PlainNumber.h"
#include "game/shell/PopupManager.h"
#include "game/world/LocalCar.h"

namespace game {

// In single mode any car passes, with or without a marker; otherwise a car without a marker counts
// as someone else's.
bool IsLocalCar(const platform::VehicleController& car) {
  auto* marker = car.object().GetComponent<NavigatorPlayer>();
  return (marker && marker->isMine) || SingleMode();
}

// ---- the manager ---------------------------------------------------------------------------

void DragRaceManager::Describe(engine::Fields<DragRaceManager>& f) {
  f.Field("currantRaceState", &DragRaceManager::currantRaceState)
      .Field("applyBrake", &DragRaceManager::applyBrake)
      .ReadOnly("playerCount", [](const DragRaceManager& m) { return int32_t(m.players.size()); })
      .Operation("StartCountdown", &DragRaceManager::StartCountdown)
      .Operation("StartRace", &DragRaceManager::StartRace)
      .Operation("ResetState", &DragRaceManager::ResetState)
      .Operation("NextLevel", &DragRaceManager::NextLevel)
      .Operation("BackToFreeDrive", &DragRaceManager::BackToFreeDrive);
}

platform::CountdownTimer* DragRaceManager::countdown() { return object().GetComponent<platform::CountdownTimer>(); }

void DragRaceManager::OnPhysicsStep() {
  // The hold needs both the waiting state and applyBrake. It is renewed on each physics step until
  // StartRace changes the two.
  if (currantRaceState != RaceState::WaintingForPlayer || !applyBrake) return;
  for (auto& p : players)
    if (p) p->handbrakeInput = 1;
}

void DragRaceManager::Notify(engine::Object& carObj) {
  // The arriving object is a collider that may sit deep inside the car, so the controller is
  // looked for up the hierarchy.
  auto* car = GetFirstParentWithComponent<platform::VehicleController>(carObj);
  if (!car) {
    engine::Log::Error("Drag race: '" + carObj.name() + "' arrived, and no car above it");
    return;
  }
  players.emplace_back(car);
  NotifyPlayerAboutRaceState(*car);
}

// Call this after the car has been added to players, since the size includes the newcomer. A first
// local car starts at once in single mode and gets the popup online; a first remote car gets
// neither. The second arrival, whoever drives it, closes the popup and starts the countdown.
void DragRaceManager::NotifyPlayerAboutRaceState(platform::VehicleController& car) {
  if (IsLocalCar(car) && players.size() == 1) {
    if (SingleMode())
      StartCountdown();
    else
      PopupManager::Instance().ShowPopup<DragRaceInfoPopup>(kInfoTitle, kInfoDescription, &object());
  }
  if (players.size() == 2) {
    PopupManager::Instance().HidePopup<DragRaceInfoPopup>();
    StartCountdown();
  }
  applyBrake = true;
}

// The countdown runs only where a local car takes part. If the list holds none, the race falls
// back to waiting with an empty list.
void DragRaceManager::StartCountdown() {
  bool local = false;
  for (auto& p : players) {
    if (!p || !IsLocalCar(*p)) continue;
    if (auto* timer = countdown()) timer->StartTimer();
    local = true;
  }
  if (!local) ResetState();
}

void DragRaceManager::StartRace() {
  currantRaceState = RaceState::Started;
  applyBrake = false;
}

void DragRaceManager::ResetState() {
  currantRaceState = RaceState::WaintingForPlayer;
  players.clear();
  if (auto* timer = countdown()) timer->ResetTimer();
}

void DragRaceManager::NextLevel() { engine::Log::Error("DragRaceManager.NextLevel is not implemented: the drag race has no levels"); }

void DragRaceManager::BackToFreeDrive() {
  engine::Log::Error("DragRaceManager.BackToFreeDrive is not implemented: the drag race is part of free driving");
}

// ---- the finish line -----------------------------------------------------------------------

void DragRaceFinishline::Describe(engine::Fields<DragRaceFinishline>& f) {
  f.Field("raceTimer", &DragRaceFinishline::raceTimer).Field("dragManager", &DragRaceFinishline::dragManager);
}

void DragRaceFinishline::OnTriggerEnter(engine::Collider& other) {
  auto* car = GetFirstParentWithComponent<platform::VehicleController>(other.object());
  // Other players' cars cross the line without touching this player's clock.
  if (!car || !IsLocalCar(*car)) return;
  if (platform::CountdownTimer* clock = raceTimer.Get()) {
    clock->StopTimer();
    // The text is refreshed before the speed is appended, so the suffix follows the stopped time.
    clock->RefreshText();
    if (clock->text) clock->text->text += " @ " + PlainNumber(car->speed) + " km/h";
    // The clean-up waits in a sequence, which leaves the result on screen for five seconds while
    // the manager is reset right away below.
    StartSequence(CleanUp());
  }
  if (dragManager) dragManager->ResetState();
}

engine::Sequence DragRaceFinishline::CleanUp() {
  co_await engine::WaitSeconds(5);
  // The reference is looked up after the wait, because the clock may have gone in those five
  // seconds.
  platform::CountdownTimer* clock = raceTimer.Get();
  if (!clock) co_return;
  clock->ResetTimer();
  if (clock->text)
    if (engine::Object* holder = clock->text->object().parent()) holder->SetActive(false);
}

// ---- the start line and the popup ----------------------------------------------------------

void DragRaceStartingPoint::Describe(engine::Fields<DragRaceStartingPoint>& f) {
  f.Field("State", &DragRaceStartingPoint::State);
}

void DragRaceStartingPoint::OnCollisionStay(const engine::Collision& collision) { engine::Log::Info(collision.object().tag()); }

void DragRaceInfoPopup::Describe(engine::Fields<DragRaceInfoPopup>& f) {
  DescribePopup(f);
  f.Field("PlaySoloButton", &DragRaceInfoPopup::PlaySoloButton)
      .Field("WaitForOthersButton", &DragRaceInfoPopup::WaitForOthersButton)
      .Operation("ClosePopup", &DragRaceInfoPopup::ClosePopup);
}

void DragRaceInfoPopup::ClearCallbacks() {
  // The listeners capture references, not raw pointers, and test them when clicked, so a click
  // after the popup or manager is gone does nothing.
  engine::Ref<DragRaceInfoPopup> self(this);
  if (engine::Button* solo = PlaySoloButton.Get()) {
    // Old listeners go first, so that setting up the popup again does not make one click act
    // twice.
    solo->onClick.RemoveAllListeners();
    engine::Ref<DragRaceManager> manager;
    if (engine::Object* s = Summoner.Get()) manager = engine::Ref<DragRaceManager>(s->GetComponent<DragRaceManager>());
    // If the summoner has no drag race manager, the solo button merely closes the popup.
    if (manager)
      solo->onClick.AddListener([manager] {
        if (auto* m = manager.Get()) m->StartCountdown();
      });
    solo->onClick.AddListener([self] {
      if (auto* p = self.Get()) p->ClosePopup();
    });
  }
  if (engine::Button* wait = WaitForOthersButton.Get()) {
    wait->onClick.RemoveAllListeners();
    engine::Ref<engine::Button> button(wait);
    // Waiting hides just this button. The popup stays open, so the player can still choose to go
    // solo.
    wait->onClick.AddListener([button] {
      if (auto* b = button.Get()) b->object().SetActive(false);
    });
  }
}

void DragRaceInfoPopup::ClosePopup() {
  if (engine::Button* b = PlaySoloButton.Get()) b->onClick.RemoveAllListeners();
  if (engine::Button* b = WaitForOthersButton.Get()) b->onClick.RemoveAllListeners();
  Hide();
}

}  // namespace game
