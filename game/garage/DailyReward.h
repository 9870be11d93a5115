#pragma once
// The daily bonus: a ladder of ten day tiles. The current tile counts down to 24 hours after the
// last claim and then offers its claim button; a claim pays the tile's amount into the wallet,
// stamps the moment and moves the ladder on. After the tenth tile a new cycle starts.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Text.h"

namespace game {

class DailyRewardsOrvoUI;

class DailyRewardOrvo : public engine::Component {
 public:
  static constexpr int kDays = 10;

  std::vector<engine::Ref<DailyRewardsOrvoUI>> dailyRewardsUI;
  int64_t nextRewardTime = 0;  // whole seconds until the current tile may be claimed
  int64_t last = 0;            // when it becomes claimable: seconds since 1970-01-01 UTC
  int32_t currentDay = 0;
  float nextUpdate = 0.5f;     // game time of the next countdown refresh

  void OnStart() override;
  void OnFrame() override;
  void Restart();
  static std::chrono::seconds StripMilliseconds(std::chrono::milliseconds thisTime);

  // The stored claim stamp: local date and time, "2026-01-02 13:04:05".
  static std::string FormatStamp(std::chrono::system_clock::time_point t);
  static std::optional<std::chrono::system_clock::time_point> ParseStamp(const std::string& text);
  // A span as the countdown shows it: [-][d.]hh:mm:ss.
  static std::string FormatSpan(std::chrono::seconds span);
  // "current_day_reward": the index of the last tile claimed in this cycle, -1 for none (also
  // when a fresh profile has never stored it).
  static int32_t ClaimedIndex();

  static void Describe(engine::Fields<DailyRewardOrvo>& f);

 private:
  std::chrono::seconds Remaining() const;
  DailyRewardsOrvoUI* Tile(int day) const;
};

class DailyRewardsOrvoUI : public engine::Component {
 public:
  engine::Ref<engine::Object> check;
  int32_t money = 0;
  engine::Ref<engine::Text> timer;
  engine::Ref<engine::Object> clame;

  void ChangeState(int32_t i);
  void SetTime(const std::string& time);
  void SetGetButton();
  void GetReward();

  static void Describe(engine::Fields<DailyRewardsOrvoUI>& f);
};

}  // namespace game
