// The DrivingRange scene and the autopilot step: the player's car handed to the AI driver along
// a waypoint container and back, the race opponent lapping, traffic moving.
#include <gtest/gtest.h>

#include "engine/backend/headless/ScriptRunner.h"
#include "engine/core/SceneManager.h"
#include "game/Boot.h"
#include "game/ScriptHooks.h"
#include "game/events/AIControllerByOrvo.h"
#include "platform/traffic/TrafficSystem.h"
#include "platform/vehicle/ChaseCamera.h"
#include "platform/vehicle/VehicleAIDriver.h"
#include "platform/vehicle/WaypointsContainer.h"
#include "tests/vehicle/VehicleFixture.h"

namespace vehicletest {
namespace {

// Loads the game's real driving scene and checks by sampling positions that its cars keep to the
// waypoint loop. SetUp finds the player's car and the loop, Script sends text steps to the running
// scene, and OffCourse turns a position into a distance from the course. The tests let time run in
// small slices and keep the worst distance seen, so a brief excursion between two samples goes
// unnoticed.
class DrivingRangeTest : public VehicleTest {
 protected:
  // The scene as the game runs it: the whole game registered, its scene files included.
  void Register() override {
    // Bypasses VehicleTest::Register, whose shorter list of packages gives way to the whole game
    // here.
    EngineTest::Register();
    game::RegisterGame();
  }
  void SetUp() override {
    VehicleTest::SetUp();
    engine::SceneManager::LoadScene("DrivingRange");
    RunFrames(1);
    // A fatal failure in SetUp keeps the test body from running, so the tests use car and points
    // unchecked.
    ASSERT_EQ(engine::SceneManager::activeName(), "DrivingRange");
    car = engine::Find("Player Car")->GetComponent<platform::VehicleController>();
    ASSERT_TRUE(car);
    points = engine::Find("AIPoints")->GetComponent<platform::WaypointsContainer>();
    ASSERT_TRUE(points);
  }
  engine::ScriptResult Script(const std::string& text) {
    // The hooks are made once and outlive each call's runner, so "autopilot off" reaches the same
    // hooks object that "autopilot AIPoints" used.
    if (!hooks) hooks = game::MakeScriptHooks();
    engine::ScriptRunner r(runner(), hooks.get());
    return r.RunText(text);
  }
  // Distance from the loop's centre line.
  float OffCourse(Vec3 p) const {
    auto wps = points->Waypoints();
    // With no waypoints this value is returned as it is, which fails the upper bounds in the
    // tests.
    float best = 1e9f;
    p.y = 0;
    for (size_t i = 0; i < wps.size(); ++i) {
      // The modulo joins the last point to the first, closing the loop.
      Vec3 a = wps[i]->position(), b = wps[(i + 1) % wps.size()]->position();
      a.y = b.y = 0;
      // Projects p onto the leg as a fraction of its length. For a leg from z = 0 to z = 20 and p
      // at (3, 0, 5), t is 100 / 400 = 0.25 and the distance 3; at z = 25, t would be 1.25 and is
      // clamped to the leg's end. Neighbouring points must differ in x or z, or this divides by
      // zero.
      float t = std::clamp(glm::dot(p - a, b - a) / glm::dot(b - a, b - a), 0.0f, 1.0f);
      best = std::min(best, glm::length(p - (a + (b - a) * t)));
    }
    return best;
  }
  std::unique_ptr<engine::ScriptHooks> hooks;
  platform::VehicleController* car = nullptr;
  platform::WaypointsContainer* points = nullptr;
};

TEST_F(DrivingRangeTest, TheAutopilotDrivesThePlayersCarRoundTheLoopAndHandsItBack) {
  EXPECT_EQ(engine::FindObjectOfType<platform::ChaseCamera>()->currentPlayerCar(), &car->object());
  EXPECT_FALSE(car->externalController) << "the keyboard drives it";
  auto r = Script("autopilot AIPoints\n");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_TRUE(car->externalController);
  float travelled = 0, worst = 0;
  Vec3 last = car->transform().position();
  for (int i = 0; i < 14 * 4; ++i) {
    RunSeconds(0.25);
    Vec3 now = car->transform().position();
    // Sums straight lines between samples a quarter of a second apart, so bends count slightly
    // short.
    travelled += glm::length(now - last);
    last = now;
    worst = std::max(worst, OffCourse(now));
  }
  EXPECT_GT(travelled, 150) << "a good part of a lap in 14 s";
  EXPECT_LT(worst, 6) << "on the road all the way";
  EXPECT_GT(car->forwardSpeed(), 15);
  EXPECT_GT(car->transform().up().y, 0.9f);

  const float before = car->forwardSpeed();
  r = Script("autopilot off\nwait 1\n");
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_FALSE(car->externalController);
  EXPECT_EQ(car->gasInput, 0) << "the player presses nothing";
  EXPECT_LT(car->forwardSpeed(), before);
  r = Script("hold s 2\n");  // the player's brake pedal works again
  ASSERT_TRUE(r.ok) << r.message;
  // Measured against the speed before the handover, so the second of coasting counts towards the
  // drop too.
  EXPECT_LT(car->forwardSpeed(), before - 30);
}

TEST_F(DrivingRangeTest, TheAutopilotStepRefusesWhatIsNoCourse) {
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"autopilot Nowhere\n", "no active object 'Nowhere'"},
      {"autopilot Traffic\n", "'Traffic' is not a waypoint container"},
  };
  for (const auto& c : cases) {
    auto r = Script(c.script);
    EXPECT_FALSE(r.ok) << c.script;
    EXPECT_EQ(r.line, 1);
    EXPECT_EQ(r.message, c.message);
  }
  EXPECT_FALSE(car->externalController);
}

TEST_F(DrivingRangeTest, TheOpponentLapsAndTrafficMoves) {
  auto* ai = engine::Find("AI Car")->GetComponent<game::AIControllerByOrvo>();
  ASSERT_TRUE(ai);
  EXPECT_TRUE(engine::Find("AI Car")->FindChild("ColliderAI"));
  auto* traffic = engine::FindObjectOfType<platform::TrafficSystem>();
  ASSERT_TRUE(traffic->running());
  std::vector<Vec3> start;
  for (auto& c : traffic->cars()) start.push_back(c->transform().position());
  int passes = 0, last = ai->currentWayPoint;
  float worst = 0;
  for (int i = 0; i < 60 * 10; ++i) {
    RunFrames(1);
    // Counts changes of target, not laps; wrapping back to the first waypoint is one more pass.
    if (ai->currentWayPoint != last) ++passes, last = ai->currentWayPoint;
    if (i % 30 == 0) worst = std::max(worst, OffCourse(ai->transform().position()));
  }
  EXPECT_GE(passes, 8) << "past eight waypoints in 10 s";
  EXPECT_LT(worst, 7);
  int moved = 0;
  // Compares by index, so it relies on cars() keeping its order during the run.
  for (size_t i = 0; i < start.size(); ++i) moved += glm::length(traffic->cars()[i]->transform().position() - start[i]) > 30 ? 1 : 0;
  // Up to two cars may have moved 30 m or less, for instance 6 of 8 suffice. The cast keeps the
  // subtraction signed.
  EXPECT_GE(moved, int(start.size()) - 2);
}

}  // namespace
}  // namespace vehicletest
