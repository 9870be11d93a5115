#pragma once
// The lap race: checkpoints around a circuit count the player's laps and the AI car's, the race
// screen shows the clocks and the position, and after the last lap a result panel pays the best
// lap, the race time and the position.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/Sequence.h"
#include "engine/physics/ContactListener.h"
#include "engine/ui/Text.h"
#include "game/garage/GarageController.h"

namespace game {

class RaceManager;

class CheckPointScript : public engine::Component, public engine::ContactListener {
 public:
  int32_t id = 0;
  bool hit = false;
  engine::Ref<RaceManager> rm;

  void OnStart() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void SetHitFalse() { hit = false; }
  bool GetHit() const { return hit; }

  static void Describe(engine::Fields<CheckPointScript>& f);
};

class RaceManager : public engine::Component {
 public:
  std::vector<engine::Ref<CheckPointScript>> checkPoints;
  int32_t maxLaps = 3;
  engine::Ref<engine::Text> positionText;
  engine::Ref<engine::Text> lapsText;
  engine::Ref<engine::Text> lapTimeText;
  engine::Ref<engine::Text> bestLapText;
  engine::Ref<engine::Text> raceTimeText;
  engine::Ref<engine::Object> endRacePanel;
  engine::Ref<engine::Object> best_lap_record_icon;
  engine::Ref<engine::Object> best_time_record_icon;
  engine::Ref<engine::Text> positionTextEnd;
  engine::Ref<engine::Text> bestLapEndText;
  engine::Ref<engine::Text> raceTimeEndText;
  engine::Ref<engine::Object> endRaceCamera;
  engine::Ref<engine::Object> chaseCamera;
  engine::Ref<engine::Object> AICar;
  engine::Ref<Leaderboard> lb;
  engine::Ref<engine::Text> position_money;
  engine::Ref<engine::Text> best_lap_money;
  engine::Ref<engine::Text> best_race_money;
  engine::Ref<engine::Text> total_money;
  engine::Ref<engine::Object> doubleRewards;
  int32_t money = 0;
  bool isCount = false;
  float timer = 0;
  float bestLap = 1e10f;
  float allTime = 0;
  bool correctLap = false;
  int32_t hitedCheckPoints = 0;
  int32_t position = 2;
  int32_t lap = 0;
  int32_t AICheckpoint = 0;
  int32_t AILap = 0;
  int32_t currentCheckpoint = 0;

  void OnStart() override;
  void OnFrame() override;

  void HitCheckPoint(int32_t hit);
  void AIHit(int32_t id);
  void LoadScene(std::string map);
  void InterstitialClosed();
  void ToggleGraphics(bool toggle);
  void CompleteMethod(bool completed);
  void ShowRewardedVideo() {}

  // Where the race stands, for scripts: "waiting", "running", "finished", "results".
  std::string state() const;

  static void Describe(engine::Fields<RaceManager>& f);

 private:
  void PositionRule();
  engine::Sequence Finish();
  bool finished_ = false;
  bool results_ = false;
};

// The race scenes' shared way out: "raceagain" restarts the active scene, any other name loads
// that scene, always behind "LoadScreen".
void LeaveRace(std::string map);
void StepGraphics(bool up);

}  // namespace game
