// The lap race and the time attack: laps and checkpoints counted, positions, rewards at their
// boundaries, records, and the contact rules of their checkpoints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/ui/Text.h"
#include "game/events/LapRace.h"
#include "game/events/RaceClock.h"
#include "game/events/Register.h"
#include "game/events/TimeAttack.h"
#include "game/shell/ProfileStore.h"
#include "platform/countdown/Register.h"
#include "platform/traffic/Register.h"
#include "platform/vehicle/Register.h"
#include "tests/support/TestSupport.h"

namespace {

using game::ProfileStore;

TEST(RaceClock, TextsAsTheRaceScreensShowThem) {
  struct Case {
    float seconds;
    const char* text;
  };
  const Case cases[] = {{83.456f, "1:23:456"}, {5.05f, "0:5:50"}, {59.9996f, "0:59:1000"},
                        {0, "0:0:0"},          {125.5f, "2:5:500"}, {600.25f, "10:0:250"}};
  for (const auto& c : cases) EXPECT_EQ(game::ClockText(c.seconds), c.text) << c.seconds;
}

class RaceTest : public testsupport::EngineTest {
 protected:
  void Register() override {
    EngineTest::Register();
    platform::RegisterVehicleComponents();
    platform::RegisterCountdownComponents();
    platform::RegisterTrafficComponents();
    game::RegisterEvents();
  }
  // A fresh engine and scene, as the suite's next case.
  void Fresh() {
    TearDown();
    SetUp();
  }
  engine::Text* Label(const std::string& name) {
    return scene().CreateObject(name)->AddComponent<engine::Text>();
  }
  engine::Object* Hidden(const std::string& name) {
    auto* o = scene().CreateObject(name);
    o->SetActive(false);
    return o;
  }
  // A collider on an object of that name, to touch checkpoints with.
  engine::Collider& Toucher(const std::string& name) {
    return *scene().CreateObject(name)->AddComponent<engine::BoxCollider>();
  }
};

// A circuit of six checkpoints in a row along x, the race screen and the result panel.
class LapRaceTest : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    auto* o = scene().CreateObject("RaceManager");
    rm = o->AddComponent<game::RaceManager>();
    for (int i = 0; i < 6; ++i) {
      auto* c = scene().CreateObject("CheckPoint" + std::to_string(i));
      c->transform().SetPosition({float(i) * 100, 0, 0});
      auto* cp = c->AddComponent<game::CheckPointScript>();
      cp->id = i;
      rm->checkPoints.emplace_back(cp);
    }
    rm->positionText = engine::Ref<engine::Text>(Label("positionText"));
    rm->lapsText = engine::Ref<engine::Text>(Label("lapsText"));
    rm->bestLapText = engine::Ref<engine::Text>(Label("bestLapText"));
    rm->best_lap_money = engine::Ref<engine::Text>(Label("best_lap_money"));
    rm->best_race_money = engine::Ref<engine::Text>(Label("best_race_money"));
    rm->position_money = engine::Ref<engine::Text>(Label("position_money"));
    rm->positionTextEnd = engine::Ref<engine::Text>(Label("positionTextEnd"));
    rm->total_money = engine::Ref<engine::Text>(Label("total_money"));
    rm->bestLapEndText = engine::Ref<engine::Text>(Label("bestLapEndText"));
    rm->endRacePanel = engine::Ref<engine::Object>(Hidden("endRacePanel"));
    rm->best_lap_record_icon = engine::Ref<engine::Object>(Hidden("best_lap_record_icon"));
    rm->best_time_record_icon = engine::Ref<engine::Object>(Hidden("best_time_record_icon"));
    rm->endRaceCamera = engine::Ref<engine::Object>(Hidden("endRaceCamera"));
    rm->chaseCamera = engine::Ref<engine::Object>(scene().CreateObject("chaseCamera"));
    rm->AICar = engine::Ref<engine::Object>(scene().CreateObject("AICar"));
    RunFrames(1);  // checkpoints find their manager
  }
  void Pass(int id) { rm->checkPoints[size_t(id)]->OnTriggerEnter(player()); }
  void Lap() {
    for (int i = 1; i < 6; ++i) Pass(i);
    Pass(0);
  }
  engine::Collider& player() {
    if (!player_) player_ = &Toucher("Player Collider");
    return *player_;
  }
  // Finishes a race whose best lap, race time and AI laps are these, and runs to the results.
  void FinishWith(float bestLap, float allTime, int aiLap) {
    rm->lap = 3;
    rm->bestLap = bestLap;
    rm->allTime = allTime;
    rm->timer = 1e9f;  // this lap is no best
    rm->AILap = aiLap;
    rm->HitCheckPoint(0);
    RunSeconds(1.1);
  }
  game::RaceManager* rm = nullptr;
  engine::Collider* player_ = nullptr;
};

TEST_F(LapRaceTest, ThreeLapsFinishAtTheFourthPassOfTheStartLineAndPayOnce) {
  ProfileStore::WriteInt("money", 100);
  Pass(0);
  EXPECT_TRUE(rm->isCount) << "the first pass starts the clocks";
  EXPECT_EQ(rm->lapsText->text, "Laps: 0 / 3");
  EXPECT_EQ(rm->bestLap, 1e10f) << "and takes no best lap";
  RunSeconds(0.5);
  Pass(1);
  Pass(1);  // driving back into a checkpoint already passed changes nothing
  EXPECT_EQ(rm->hitedCheckPoints, 2);
  for (int i = 2; i < 6; ++i) Pass(i);
  EXPECT_EQ(rm->lap, 1) << "the lap counts at the pass that completes the set";
  Pass(0);
  EXPECT_GT(rm->bestLap, 0.4f);
  EXPECT_LT(rm->bestLap, 0.6f);
  EXPECT_EQ(rm->bestLapText->text, "Best Time: " + game::ClockText(rm->bestLap));
  Lap();
  EXPECT_EQ(rm->state(), "running");
  Lap();
  EXPECT_EQ(rm->lapsText->text, "Laps: 3 / 3");
  EXPECT_EQ(rm->state(), "finished");
  EXPECT_FALSE(rm->isCount);
  EXPECT_FALSE(rm->chaseCamera->activeSelf());
  EXPECT_TRUE(rm->endRaceCamera->activeSelf());
  EXPECT_FALSE(rm->endRacePanel->activeSelf());
  RunSeconds(1.1);
  EXPECT_EQ(rm->state(), "results");
  EXPECT_TRUE(rm->endRacePanel->activeSelf());
  int32_t paid = ProfileStore::ReadInt("money") - 100;
  EXPECT_EQ(paid, rm->money);
  EXPECT_EQ(rm->total_money->text, std::to_string(paid));
  // The checkpoints go on counting past the finish, but the race pays once.
  Lap();
  Lap();
  RunSeconds(1.1);
  EXPECT_EQ(rm->lap, 5);
  EXPECT_TRUE(rm->isCount) << "another set and the start line start the clocks anew";
  EXPECT_EQ(ProfileStore::ReadInt("money") - 100, paid);
}

TEST_F(LapRaceTest, RewardsAtTheirBoundaries) {
  struct Case {
    float bestLap, allTime;
    int aiLap;
    const char *lapMoney, *raceMoney, *positionMoney;
    int total;
  };
  const Case cases[] = {
      {30.0f, 75.0f, 0, "500", "500", "1000", 2000},
      {30.01f, 85.0f, 4, "250", "250", "500", 1000},
      {20.0f, 25.0f, 0, "500", "250", "1000", 1750},
      {29.0f, 20.0f, 3, "500", "500", "1000", 2000},  // level on laps: the checkpoints decide
  };
  for (const auto& c : cases) {
    Fresh();
    FinishWith(c.bestLap, c.allTime, c.aiLap);
    EXPECT_EQ(rm->best_lap_money->text, c.lapMoney) << c.bestLap;
    EXPECT_EQ(rm->best_race_money->text, c.raceMoney) << c.allTime;
    EXPECT_EQ(rm->position_money->text, c.positionMoney) << c.aiLap;
    // The result panel's position row shows the place that was paid for.
    EXPECT_EQ(rm->positionTextEnd->text, std::string(c.positionMoney) == "1000" ? "1 / 2" : "2 / 2") << c.aiLap;
    EXPECT_EQ(ProfileStore::ReadInt("money"), c.total) << c.bestLap << " " << c.allTime;
  }
}

TEST_F(LapRaceTest, RecordsAreKeptInWholeSeconds) {
  FinishWith(44.8f, 150.4f, 0);
  EXPECT_TRUE(rm->best_lap_record_icon->activeSelf()) << "nothing stored yet: both are records";
  EXPECT_TRUE(rm->best_time_record_icon->activeSelf());
  EXPECT_EQ(ProfileStore::ReadInt("winter_best_lap"), 45);
  EXPECT_EQ(ProfileStore::ReadInt("winter_best_time"), 150);
  EXPECT_EQ(rm->bestLapEndText->text, "0:44:800");

  Fresh();
  ProfileStore::WriteInt("winter_best_lap", 45);
  ProfileStore::WriteInt("winter_best_time", 100);
  FinishWith(44.8f, 150.0f, 0);
  EXPECT_TRUE(rm->best_lap_record_icon->activeSelf()) << "44.8 beats 45";
  EXPECT_EQ(ProfileStore::ReadInt("winter_best_lap"), 45);
  EXPECT_FALSE(rm->best_time_record_icon->activeSelf());
  EXPECT_EQ(ProfileStore::ReadInt("winter_best_time"), 100);
}

TEST_F(LapRaceTest, PositionByLapsThenCheckpointsThenDistance) {
  engine::Collider& ai = Toucher("ColliderAI");
  auto aiPass = [&](int id) { rm->checkPoints[size_t(id)]->OnTriggerEnter(ai); };
  aiPass(5);
  aiPass(0);
  EXPECT_EQ(rm->AILap, 1) << "checkpoint 0 right after 5 is a lap";
  aiPass(3);
  aiPass(0);
  EXPECT_EQ(rm->AILap, 1) << "after any other checkpoint it is not";
  EXPECT_EQ(rm->hitedCheckPoints, 0) << "the AI's passes are not the player's";
  RunFrames(1);
  EXPECT_EQ(rm->positionText->text, "Position: 2 / 2") << "a lap ahead";

  rm->AILap = 0;
  rm->AICheckpoint = 2;
  rm->currentCheckpoint = 1;
  RunFrames(1);
  EXPECT_EQ(rm->position, 2);
  rm->currentCheckpoint = 3;
  RunFrames(1);
  EXPECT_EQ(rm->position, 1);
  // Both last passed checkpoint 3 (x = 300): whoever is farther from it leads.
  rm->AICheckpoint = 3;
  rm->AICar->transform().SetPosition({380, 0, 0});
  rm->chaseCamera->transform().SetPosition({340, 0, 0});
  RunFrames(1);
  EXPECT_EQ(rm->positionText->text, "Position: 2 / 2");
  rm->chaseCamera->transform().SetPosition({380, 0, 0});
  RunFrames(1);
  EXPECT_EQ(rm->positionText->text, "Position: 1 / 2") << "level counts for the player";
}

class TimeAttackTest : public RaceTest {
 protected:
  void SetUp() override {
    RaceTest::SetUp();
    Build();
  }
  void Build() {
    auto* o = scene().CreateObject("RaceManager");
    rm = o->AddComponent<game::TimeAtackRacemanager>();
    cps.clear();
    for (int i = 0; i < 5; ++i) {
      auto* c = scene().CreateObject("TimeCheckPoint" + std::to_string(i));
      auto* cp = c->AddComponent<game::TimeAtackCheckPoint>();
      cp->id = i;
      cps.push_back(cp);
      rm->checkPoints.emplace_back(c);
    }
    rm->time_money = engine::Ref<engine::Text>(Label("time_money"));
    rm->total_money = engine::Ref<engine::Text>(Label("total_money"));
    rm->yourBestTime = engine::Ref<engine::Text>(Label("yourBestTime"));
    rm->yourBestTime->text = "designer text";
    rm->raceEndPanel = engine::Ref<engine::Object>(Hidden("raceEndPanel"));
    RunFrames(1);
  }
  void Pass(int id, const std::string& by = "Player Collider") { cps[size_t(id)]->OnTriggerEnter(Toucher(by)); }
  // A run from 0 to the finish whose clock reads `seconds` at the last checkpoint.
  void Run(float seconds) {
    for (int i = 0; i < 4; ++i) Pass(i);
    rm->timer = seconds;
    Pass(4);
  }
  game::TimeAtackRacemanager* rm = nullptr;
  std::vector<game::TimeAtackCheckPoint*> cps;
};

TEST_F(TimeAttackTest, RewardsAtTheirBoundariesGoIntoBothLabels) {
  struct Case {
    float seconds;
    int money;
  };
  const Case cases[] = {{95, 2000}, {96, 1500}, {50, 1500}, {35, 2000}};
  for (const auto& c : cases) {
    Fresh();
    Run(c.seconds);
    EXPECT_TRUE(rm->finished()) << c.seconds;
    EXPECT_TRUE(rm->raceEndPanel->activeSelf());
    EXPECT_EQ(ProfileStore::ReadInt("money"), c.money) << c.seconds;
    EXPECT_EQ(rm->time_money->text, std::to_string(c.money));
    EXPECT_EQ(rm->total_money->text, std::to_string(c.money));
    EXPECT_EQ(rm->yourBestTime->text, "designer text") << "no best stored yet";
  }
}

TEST_F(TimeAttackTest, BestTimeIsStoredOnlyWhenBeaten) {
  struct Case {
    float run;
    float stored;
  };
  const Case cases[] = {{80.4f, 80.4f}, {80.5f, 80.5f}, {81.0f, 80.5f}};
  for (const auto& c : cases) {
    Fresh();
    // The manager reads the stored best on start: a second course, the first one put away.
    ProfileStore::WriteFloat("mountain_best_time_atak", 80.5f);
    scene().Find("RaceManager")->SetActive(false);
    for (auto* cp : cps) cp->object().SetActive(false);
    Build();
    EXPECT_EQ(rm->yourBestTime->text, "Your Best: 1:20:500");
    Run(c.run);
    EXPECT_FLOAT_EQ(ProfileStore::ReadFloat("mountain_best_time_atak"), c.stored) << c.run;
  }
}

TEST_F(TimeAttackTest, OutOfOrderPassesSpendTheirCheckpointAndTheAiNeverCounts) {
  Pass(0, "ColliderAI");
  EXPECT_FALSE(rm->isCount) << "the AI's collider never counts";
  EXPECT_FALSE(cps[0]->hit);
  Pass(0);
  EXPECT_TRUE(rm->isCount);
  Pass(2);  // before 1: ignored, and spent
  EXPECT_TRUE(cps[2]->hit);
  EXPECT_EQ(rm->currentCheckpoint, 0);
  Pass(1);
  Pass(2);
  Pass(3);
  Pass(4);
  EXPECT_EQ(rm->currentCheckpoint, 1);
  EXPECT_FALSE(rm->finished()) << "the run cannot finish until the scene restarts";
  EXPECT_EQ(ProfileStore::ReadInt("money"), 0);
}

}  // namespace
