#pragma once
// The drag race on the city's strip: cars teleported onto its start spots are held with the
// handbrake; alone the start countdown runs at once, online the first local arrival is told it
// may race solo or wait for another player. The race clock stops when the local car crosses the
// finish line and shows its time and speed.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/Sequence.h"
#include "engine/physics/ContactListener.h"
#include "engine/ui/Button.h"
#include "game/events/AbstractRaceManager.h"
#include "game/shell/BasePopup.h"
#include "platform/countdown/CountdownTimer.h"
#include "platform/vehicle/VehicleController.h"

namespace game {

enum class RaceState : int32_t { WaintingForPlayer = 0, Started = 1, Ended = 2 };

// A car is the local player's when its marker says so, or the game is played alone.
bool IsLocalCar(const platform::VehicleController& car);

class DragRaceManager : public AbstractRaceManager {
 public:
  static constexpr const char* kInfoTitle = "DRAG RACE INFO";
  static constexpr const char* kInfoDescription =
      "Drag race is a race between one or two cars over a short distance, usually a quarter of a mile, as a test "
      "of acceleration. \n You can start race solo, or wait for another player. If the other player is late to "
      "appear, you can start the race alone at any time. ";

  RaceState currantRaceState = RaceState::WaintingForPlayer;
  std::vector<engine::Ref<platform::VehicleController>> players;
  bool applyBrake = false;

  void OnPhysicsStep() override;

  void Notify(engine::Object& carObj) override;
  void NotifyPlayerAboutRaceState(platform::VehicleController& car);
  void StartCountdown();
  void StartRace();
  void ResetState();
  // Not supported by this event: an error line, nothing else.
  void NextLevel() override;
  void BackToFreeDrive() override;

  static void Describe(engine::Fields<DragRaceManager>& f);

 private:
  platform::CountdownTimer* countdown();
};

class DragRaceFinishline : public engine::Component, public engine::ContactListener {
 public:
  engine::Ref<platform::CountdownTimer> raceTimer;
  engine::Ref<DragRaceManager> dragManager;

  void OnTriggerEnter(engine::Collider& other) override;

  static void Describe(engine::Fields<DragRaceFinishline>& f);

 private:
  engine::Sequence CleanUp();
};

class DragRaceStartingPoint : public engine::Component, public engine::ContactListener {
 public:
  enum class States : int32_t { Empty = 0, Stage = 1, Go = 2 };
  States State = States::Empty;

  void OnCollisionStay(const engine::Collision& collision) override;

  static void Describe(engine::Fields<DragRaceStartingPoint>& f);
};

class DragRaceInfoPopup : public BasePopup {
 public:
  engine::Ref<engine::Button> PlaySoloButton;
  engine::Ref<engine::Button> WaitForOthersButton;

  void ClearCallbacks() override;
  void ClosePopup();

  static void Describe(engine::Fields<DragRaceInfoPopup>& f);
};

}  // namespace game
