#pragma once
// The parking ladder: each level is a spot the local car must lie wholly inside while its hold
// countdown runs out; a win pays 1000 and offers the next level or the way back to free driving.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/physics/ContactListener.h"
#include "engine/ui/Button.h"
#include "game/events/AbstractRaceManager.h"
#include "game/shell/BasePopup.h"
#include "platform/countdown/CountdownTimer.h"

namespace game {

// A level's root. Switching the level on starts a visit: its hold countdown is rearmed, so each
// visit can be won once (the countdown holds its end until then).
class ParkingLevel : public engine::Component {
 public:
  engine::Ref<platform::CountdownTimer> timer;

  void OnEnable() override;

  static void Describe(engine::Fields<ParkingLevel>& f);
};

class ParkingLevelsManager : public AbstractRaceManager {
 public:
  static constexpr int32_t kWinMoney = 1000;
  std::vector<engine::Ref<ParkingLevel>> levels;

  void Notify(engine::Object&) override {}
  void LevelWin();
  void NextLevel() override;
  void BackToFreeDrive() override;

  static void Describe(engine::Fields<ParkingLevelsManager>& f);
};

class ParkingSpot : public engine::Component, public engine::ContactListener {
 public:
  engine::Ref<platform::CountdownTimer> timer;

  void OnTriggerStay(engine::Collider& other) override;
  // The local car lies wholly inside the spot's box (last physics step), for scripts.
  bool carInside() const { return carInside_; }

  static void Describe(engine::Fields<ParkingSpot>& f);

 private:
  bool carInside_ = false;
};

class LevelWinPopup : public BasePopup {
 public:
  engine::Ref<engine::Button> CloseButton;
  engine::Ref<engine::Button> NextLevel;

  void ClearCallbacks() override;
  void ClosePopup();

  static void Describe(engine::Fields<LevelWinPopup>& f);
};

}  // namespace game
