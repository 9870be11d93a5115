#pragma once
// The time attack: a course of numbered checkpoints against the clock, which starts at checkpoint
// 0 and stops when the last is reached right after the one before it; the run pays by its time
// and keeps the best time in the profile.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/physics/ContactListener.h"
#include "engine/ui/Text.h"
#include "game/garage/GarageController.h"

namespace game {

class TimeAtackRacemanager;

class TimeAtackCheckPoint : public engine::Component, public engine::ContactListener {
 public:
  int32_t id = 0;
  bool hit = false;  // reported once; a pass out of order spends it
  engine::Ref<TimeAtackRacemanager> rm;

  void OnStart() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void SetHitFalse() { hit = false; }
  bool GetHit() const { return hit; }

  static void Describe(engine::Fields<TimeAtackCheckPoint>& f);
};

class TimeAtackRacemanager : public engine::Component {
 public:
  engine::Ref<engine::Text> raceTimeText;
  engine::Ref<engine::Text> yourBestTime;
  engine::Ref<engine::Text> raceTimeEndText;
  engine::Ref<engine::Object> raceEndPanel;
  std::vector<engine::Ref<engine::Object>> checkPoints;
  engine::Ref<Leaderboard> lb;
  engine::Ref<engine::Text> time_money;
  engine::Ref<engine::Text> total_money;
  engine::Ref<engine::Object> doubleRewards;
  int32_t money = 0;
  float timer = 0;
  int32_t currentCheckpoint = 0;
  int32_t lastCheckpoint = -1;
  bool isCount = false;
  float bestTime = 0;

  void OnStart() override;
  void OnFrame() override;

  void HitCheckPoint(int32_t id);
  void LoadScene(std::string map);
  void InterstitialClosed();
  void ToggleGraphics(bool toggle);
  void CompleteMethod(bool completed);
  void ShowRewardedVideo() {}

  bool finished() const { return finished_; }

  static void Describe(engine::Fields<TimeAtackRacemanager>& f);

 private:
  void Finish();
  bool finished_ = false;
};

}  // namespace game
