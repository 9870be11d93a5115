// The race opponent's driver: its torque table, its braking for bends, its waypoints, sleep.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "game/events/AIControllerByOrvo.h"
#include "platform/vehicle/WaypointsContainer.h"
#include "tests/vehicle/VehicleFixture.h"

namespace vehicletest {
namespace {

using game::AIControllerByOrvo;

class AIDriverTest : public VehicleTest {
 protected:
  engine::Object* car = nullptr;
  AIControllerByOrvo* ai = nullptr;
  engine::Object* points = nullptr;

  // A car facing +z at the origin and waypoints at the given spots, each turned by its yaw.
  void Build(std::vector<std::pair<Vec3, float>> wps) {
    Ground();
    platform::CarBuild build;
    build.name = "AI Car";
    build.controller = false;
    build.sound = false;
    build.mass = 1900;
    build.wheelRadius = 0.4f;
    car = platform::BuildCar(scene(), build);
    points = scene().CreateObject("AIPoints");
    for (size_t i = 0; i < wps.size(); ++i) {
      auto* wp = scene().CreateObject("Waypoint " + std::to_string(i), points);
      wp->transform().SetPosition(wps[i].first);
      wp->transform().SetRotation(engine::AngleAxis(wps[i].second, engine::kUp));
    }
    auto* container = points->AddComponent<platform::WaypointsContainer>();
    ai = car->AddComponent<AIControllerByOrvo>();
    ai->AIPoints = container;
    ai->FL = car->FindChild("Wheels/FL")->GetComponent<engine::WheelCollider>();
    ai->FR = car->FindChild("Wheels/FR")->GetComponent<engine::WheelCollider>();
    ai->RL = car->FindChild("Wheels/RL")->GetComponent<engine::WheelCollider>();
    ai->RR = car->FindChild("Wheels/RR")->GetComponent<engine::WheelCollider>();
    RunSeconds(1);  // on its wheels
  }
  std::vector<engine::WheelCollider*> Wheels() const { return {ai->FR.Get(), ai->FL.Get(), ai->RR.Get(), ai->RL.Get()}; }

  // Rolls the car at `kmh` for one physics step while it sleeps, so its front-left wheel turns
  // at that speed, then freezes time: Step() then runs the driver on exactly that reading.
  void RollAt(float kmh) {
    engine::Time::SetTimeScale(1);
    bool wasAwake = ai->isAwake;
    ai->isAwake = false;
    for (auto* w : Wheels()) w->motorTorque = w->brakeTorque = 0;
    auto* body = car->GetComponent<engine::Rigidbody>();
    body->SetVelocity(car->transform().forward() * (kmh / 3.6f));
    RunFrames(3);  // two physics steps or more: the wheels roll with the road
    body->SetVelocity(car->transform().forward() * (kmh / 3.6f));
    RunFrames(2);  // one more step at that speed
    engine::Time::SetTimeScale(0);
    ai->isAwake = wasAwake;
  }
  // One driver step on the frozen reading (the driver works in the physics step).
  void Step() { ai->OnPhysicsStep(); }
  float RimKmh() const { return ai->FL->radius * 2 * 3.14159265f * ai->FL->rpm() * 60 / 1000; }
};

struct TorqueCase {
  float kmh;
  float torque;
};

class TorqueTable : public AIDriverTest, public ::testing::WithParamInterface<TorqueCase> {};

TEST_P(TorqueTable, EveryWheelGetsTheTorqueOfItsSpeedBand) {
  Build({{{0, 0, 200}, 0}, {{0, 0, 400}, 0}, {{0, 0, 600}, 0}});
  ai->isAwake = true;
  RollAt(GetParam().kmh);
  Step();
  EXPECT_NEAR(ai->curerntSpeed, GetParam().kmh, 0.5f);
  EXPECT_NEAR(ai->curerntSpeed, RimKmh(), 1e-3f);
  for (auto* w : Wheels()) {
    EXPECT_EQ(w->motorTorque, GetParam().torque) << w->object().name() << " at " << ai->curerntSpeed;
    EXPECT_EQ(w->brakeTorque, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Bands, TorqueTable,
                         ::testing::Values(TorqueCase{8, 4000}, TorqueCase{18.5f, 4000}, TorqueCase{21.5f, 1500},
                                           TorqueCase{60, 1500}, TorqueCase{98.5f, 1500}, TorqueCase{101.5f, 0},
                                           TorqueCase{130, 0}));

TEST_F(AIDriverTest, BrakesForASharpBendOnlyAbove80AndUntil80) {
  // Waypoint 1 lies square to the right of waypoint 0's forward axis: a sharp bend.
  Build({{{0, 0, 60}, 0}, {{40, 0, 60}, 90}, {{40, 0, 200}, 0}, {{0, 0, 300}, 0}});
  ai->isAwake = true;
  RollAt(78);
  Step();
  EXPECT_FALSE(ai->isBraking) << "at " << ai->curerntSpeed;
  EXPECT_GT(std::abs(ai->futureSteer), 40);
  for (auto* w : Wheels()) EXPECT_EQ(w->brakeTorque, 0);

  RollAt(82);
  Step();  // the look-ahead reads the speed the last drive step computed: 78 still
  EXPECT_FALSE(ai->isBraking);
  Step();  // now 82: the look-ahead sets braking, and the same frame brakes
  EXPECT_TRUE(ai->isBraking);
  for (auto* w : Wheels()) EXPECT_EQ(w->brakeTorque, 1400);

  // Now on a straight: still 82, still braking, whatever lies ahead.
  points->Child(1)->transform().SetPosition({0, 0, 120});
  points->Child(1)->transform().SetRotation(engine::AngleAxis(0, engine::kUp));
  Step();
  Step();
  EXPECT_LT(std::abs(ai->futureSteer), 40);
  EXPECT_TRUE(ai->isBraking);
  for (auto* w : Wheels()) EXPECT_EQ(w->brakeTorque, 1400);

  RollAt(79);
  Step();  // the brake step reads 79 and lets go
  EXPECT_FALSE(ai->isBraking);
  Step();  // the next step drives again
  for (auto* w : Wheels()) {
    EXPECT_EQ(w->brakeTorque, 0);
    EXPECT_EQ(w->motorTorque, 1500);
  }
}

struct AdvanceCase {
  const char* name;
  int start;
  float distance;  // from the car to waypoint `start`
  int expected;
};

class AdvanceTest : public AIDriverTest, public ::testing::WithParamInterface<AdvanceCase> {};

TEST_P(AdvanceTest, AWaypointCountsAsReachedBelow12Metres) {
  const auto& c = GetParam();
  Build({{{0, 0, 100}, 0}, {{0, 0, 200}, 0}, {{0, 0, 300}, 0}, {{0, 0, 400}, 0}, {{0, 0, 500}, 0}});
  Vec3 at = car->transform().position();
  points->Child(size_t(c.start))->transform().SetPosition(at + Vec3(0, 0, c.distance));
  engine::Time::SetTimeScale(0);  // the car stays where it is
  ai->currentWayPoint = c.start;
  ai->isAwake = true;
  Step();
  EXPECT_EQ(ai->currentWayPoint, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Distances, AdvanceTest,
                         ::testing::Values(AdvanceCase{"Near", 2, 11.9f, 3}, AdvanceCase{"AtTwelve", 2, 12.0f, 2},
                                           AdvanceCase{"Beyond", 2, 12.1f, 2}, AdvanceCase{"LastWrapsToFirst", 4, 5, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AIDriverTest, StartTakesTheContainersWaypointsAndTheCentreOfMass) {
  Build({{{0, 0, 50}, 0}, {{0, 0, 100}, 0}, {{0, 0, 150}, 0}, {{0, 0, 200}, 0}, {{0, 0, 250}, 0}});
  ai->centerOfMass = {0, -0.2f, 0.1f};
  EXPECT_EQ(ai->wayPoints.size(), 5u);
  EXPECT_EQ(ai->wp1, 1);
  EXPECT_EQ(ai->wp2, 2);
  EXPECT_EQ(ai->wp3, 3);
  EXPECT_EQ(ai->wayPoints[3].Get(), points->Child(3));
}

TEST_F(AIDriverTest, AsleepItNeitherSteersNorDrivesNorChangesWaypoint) {
  Build({{{30, 0, 5}, 0}, {{0, 0, 200}, 0}, {{0, 0, 300}, 0}});
  for (auto* w : Wheels()) w->motorTorque = 123;
  RunSeconds(1);
  EXPECT_EQ(ai->currentWayPoint, 0);
  for (auto* w : Wheels()) {
    EXPECT_EQ(w->motorTorque, 123);  // the torques last set stay
    EXPECT_EQ(w->steerAngle, 0);
  }
  // Awake, the same car turns towards waypoint 0 on its right and drives.
  ai->isAwake = true;
  RunFrames(2);  // a physics step at least
  EXPECT_GT(ai->FL->steerAngle, 20);
  EXPECT_EQ(ai->FL->steerAngle, ai->FR->steerAngle);
  EXPECT_EQ(ai->RL->motorTorque, 4000);
}

TEST_F(AIDriverTest, LapsALoopOnTheRealPhysics) {
  // A square of 120 m with its corners cut: eight waypoints turned along the way.
  std::vector<std::pair<Vec3, float>> loop;
  const float h = 60, cut = 25;
  Vec3 corners[8] = {{cut - h, 0, h}, {h - cut, 0, h}, {h, 0, h - cut}, {h, 0, cut - h}, {h - cut, 0, -h}, {cut - h, 0, -h}, {-h, 0, cut - h}, {-h, 0, h - cut}};
  for (int i = 0; i < 8; ++i) {
    Vec3 d = corners[(i + 1) % 8] - corners[i];
    loop.push_back({corners[i] + Vec3(0, 0, 0), glm::degrees(std::atan2(d.x, d.z))});
  }
  Build(loop);
  car->transform().SetPosition({-h, 0.7f, 0});
  ai->maxSpeed = 60;
  ai->currentWayPoint = 7;
  ai->isAwake = true;
  int passes = 0, last = ai->currentWayPoint;
  for (int i = 0; i < 60 * 45 && passes < 9; ++i) {
    RunFrames(1);
    if (ai->currentWayPoint != last) ++passes, last = ai->currentWayPoint;
  }
  EXPECT_GE(passes, 9) << "a whole lap and back to the start";
  EXPECT_GT(car->transform().up().y, 0.9f);
}

}  // namespace
}  // namespace vehicletest
