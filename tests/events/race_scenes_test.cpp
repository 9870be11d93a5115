// The two race scenes as a player meets them: "Lap Race" and "Time Attack" loaded from their
// files, their managers wired to every designer object, checkpoints across the road in driving
// order, the player's selected car behind the chase camera, and a scripted visit
// (assets/scripts/races.script) that finishes both and gets paid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backend/headless/ScriptRunner.h"
#include "engine/physics/Collider.h"
#include "game/ScriptHooks.h"
#include "game/events/LapRace.h"
#include "game/events/TimeAttack.h"
#include "platform/vehicle/ChaseCamera.h"
#include "platform/vehicle/WaypointsContainer.h"
#include "tests/world/WorldFixture.h"

namespace worldtest {
namespace {

class RaceScenesTest : public WorldTest {
 protected:
  void Open(const std::string& scene) {
    ReturningPlayer();
    ProfileStore::WriteInt("selected_car_id", 8);
    engine::SceneManager::LoadScene(scene);
    RunFrames(3);
  }
  // Index of the waypoint of "AIPoints" nearest to a point.
  static size_t NearestWaypoint(engine::Vec3 at) {
    auto points = engine::Find("AIPoints")->GetComponent<platform::WaypointsContainer>()->Waypoints();
    size_t best = 0;
    for (size_t i = 0; i < points.size(); ++i)
      if (glm::length(points[i]->position() - at) < glm::length(points[best]->position() - at)) best = i;
    return best;
  }
  static float DistanceToLine(engine::Vec3 at) {
    auto points = engine::Find("AIPoints")->GetComponent<platform::WaypointsContainer>()->Waypoints();
    return glm::length(points[NearestWaypoint(at)]->position() - at);
  }
  // Gates stand on the line, one after another along it (from the first gate, round a closed
  // line), each a trigger.
  template <typename Gate>
  static void ExpectGatesInDrivingOrder(const std::vector<Gate*>& gates, size_t waypoints) {
    size_t before = 0;
    for (size_t i = 0; i < gates.size(); ++i) {
      engine::Vec3 at = gates[i]->object().transform().position();
      EXPECT_LT(DistanceToLine(at), 8.0f) << "gate " << i;
      auto* box = gates[i]->object().template GetComponent<engine::BoxCollider>();
      ASSERT_NE(box, nullptr) << "gate " << i;
      EXPECT_TRUE(box->isTrigger) << "gate " << i;
      size_t along = (NearestWaypoint(at) + waypoints - NearestWaypoint(gates[0]->object().transform().position())) % waypoints;
      if (i > 0) {
        EXPECT_GT(along, before) << "gate " << i << " comes before gate " << i - 1;
      }
      before = along;
    }
  }
  static size_t StaticCount() {
    size_t n = 0;
    for (auto& o : engine::ActiveScene().objects()) n += o->IsAlive() && o->isStatic();
    return n;
  }
};

TEST_F(RaceScenesTest, TheLapRaceIsACircuitWiredForItsManager) {
  Open("Lap Race");
  engine::Object* o = engine::Find("RaceManager");
  ASSERT_NE(o, nullptr);
  auto* rm = o->GetComponent<game::RaceManager>();
  ASSERT_NE(rm, nullptr);
  const std::vector<std::pair<const char*, bool>> wired = {
      {"positionText", bool(rm->positionText)},       {"lapsText", bool(rm->lapsText)},
      {"lapTimeText", bool(rm->lapTimeText)},         {"bestLapText", bool(rm->bestLapText)},
      {"raceTimeText", bool(rm->raceTimeText)},       {"endRacePanel", bool(rm->endRacePanel)},
      {"best_lap_record_icon", bool(rm->best_lap_record_icon)}, {"best_time_record_icon", bool(rm->best_time_record_icon)},
      {"positionTextEnd", bool(rm->positionTextEnd)}, {"bestLapEndText", bool(rm->bestLapEndText)},
      {"raceTimeEndText", bool(rm->raceTimeEndText)}, {"endRaceCamera", bool(rm->endRaceCamera)},
      {"chaseCamera", bool(rm->chaseCamera)},         {"AICar", bool(rm->AICar)},
      {"lb", bool(rm->lb)},                           {"position_money", bool(rm->position_money)},
      {"best_lap_money", bool(rm->best_lap_money)},   {"best_race_money", bool(rm->best_race_money)},
      {"total_money", bool(rm->total_money)},         {"doubleRewards", bool(rm->doubleRewards)}};
  for (const auto& [field, set] : wired) EXPECT_TRUE(set) << field;

  // Six checkpoints, element i with id i, in driving order on the circuit.
  ASSERT_EQ(rm->checkPoints.size(), 6u);
  std::vector<game::CheckPointScript*> gates;
  for (size_t i = 0; i < rm->checkPoints.size(); ++i) {
    gates.push_back(rm->checkPoints[i].Get());
    ASSERT_NE(gates.back(), nullptr);
    EXPECT_EQ(gates.back()->id, int32_t(i));
    EXPECT_EQ(gates.back()->rm.Get(), rm);
  }
  const size_t waypoints = engine::Find("AIPoints")->GetComponent<platform::WaypointsContainer>()->Waypoints().size();
  EXPECT_GE(waypoints, 40u);
  ExpectGatesInDrivingOrder(gates, waypoints);

  // The player's selected car behind the chase camera; the AI car another one, touching the
  // checkpoints with "ColliderAI", which no collider of the player's car is named.
  engine::Object* car = engine::Find("RaceSpawner")->GetComponent<game::SpawnSinglePlayer>()->spawnedCar.Get();
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->name(), "Car09_Thunder(Clone)0");
  EXPECT_EQ(engine::FindObjectOfType<platform::ChaseCamera>()->currentPlayerCar(), car);
  EXPECT_EQ(car->FindChild("ColliderAI"), nullptr);
  engine::Object* ai = rm->AICar.Get();
  ASSERT_NE(ai->FindChild("ColliderAI"), nullptr);
  EXPECT_EQ(ai->FindChild("Collider"), nullptr);
  // The cars start behind the line, so that their first pass starts the clocks.
  EXPECT_EQ(rm->state(), "waiting");
  EXPECT_GT(StaticCount(), 1000u);
  EXPECT_FALSE(car->isStatic());
}

TEST_F(RaceScenesTest, TheTimeAttackIsACourseOfGatesInOrder) {
  Open("Time Attack");
  auto* rm = engine::Find("RaceManager")->GetComponent<game::TimeAtackRacemanager>();
  ASSERT_NE(rm, nullptr);
  for (const auto& [field, set] : std::vector<std::pair<const char*, bool>>{{"raceTimeText", bool(rm->raceTimeText)},
                                                                           {"yourBestTime", bool(rm->yourBestTime)},
                                                                           {"raceTimeEndText", bool(rm->raceTimeEndText)},
                                                                           {"raceEndPanel", bool(rm->raceEndPanel)},
                                                                           {"lb", bool(rm->lb)},
                                                                           {"time_money", bool(rm->time_money)},
                                                                           {"total_money", bool(rm->total_money)},
                                                                           {"doubleRewards", bool(rm->doubleRewards)}})
    EXPECT_TRUE(set) << field;
  ASSERT_EQ(rm->checkPoints.size(), 8u);
  std::vector<game::TimeAtackCheckPoint*> gates;
  for (size_t i = 0; i < rm->checkPoints.size(); ++i) {
    auto* gate = rm->checkPoints[i].Get()->GetComponent<game::TimeAtackCheckPoint>();
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->id, int32_t(i));
    gates.push_back(gate);
  }
  const size_t waypoints = engine::Find("AIPoints")->GetComponent<platform::WaypointsContainer>()->Waypoints().size();
  ExpectGatesInDrivingOrder(gates, waypoints);
  // The car starts before the first gate, the clock still.
  engine::Object* car = engine::Find("RaceSpawner")->GetComponent<game::SpawnSinglePlayer>()->spawnedCar.Get();
  ASSERT_NE(car, nullptr);
  EXPECT_LT(NearestWaypoint(car->transform().position()), NearestWaypoint(gates[0]->object().transform().position()));
  EXPECT_FALSE(rm->isCount);
  EXPECT_GT(StaticCount(), 1000u);
}

TEST_F(RaceScenesTest, TheRaceVisitScriptFinishesBothAndPays) {
  auto hooks = game::MakeScriptHooks();
  engine::ScriptRunner script(runner(), hooks.get());
  engine::ScriptResult r = script.RunFile(engine::Resources::AssetDir() + "/scripts/races.script");
  ASSERT_TRUE(r.ok) << "races.script:" << r.line << ": " << r.message;
  // Both races paid into the profile (the lap race 1000 to 2000, the time attack 1500 or 2000)
  // and kept their records: whole seconds for the lap race, the time for the time attack.
  const int money = ProfileStore::ReadInt("money");
  EXPECT_GE(money, 1000 + 1000 + 1500);
  EXPECT_LE(money, 1000 + 2000 + 2000);
  EXPECT_GT(ProfileStore::ReadInt("winter_best_lap"), 0);
  EXPECT_GT(ProfileStore::ReadInt("winter_best_time"), ProfileStore::ReadInt("winter_best_lap") * 3 - 3);
  EXPECT_GT(ProfileStore::ReadFloat("mountain_best_time_atak"), 0.0f);
}

}  // namespace
}  // namespace worldtest
