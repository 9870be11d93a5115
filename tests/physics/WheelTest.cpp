// A four-wheel car on WheelColliders: accelerating, rolling, braking, steering, standing still.
#include <gtest/gtest.h>

#include "tests/physics/PhysicsFixture.h"

namespace physicstest {
namespace {

class CarTest : public PhysicsTest {
 protected:
  Car car;
  void SetUp() override {
    PhysicsTest::SetUp();
    Ground();
    car = MakeCar();
    RunSeconds(1.5);  // settle on the springs
  }
  // Drives straight with torque on all four wheels, then lets go of the throttle.
  void DriveTo(float kmh, float torque = 400) {
    car.Drive(torque);
    runner().RunUntil([&] { return car.speedKmh() >= kmh; }, 20);
    car.Drive(0);
  }
};

TEST_F(CarTest, StandsOnItsSuspensionWithoutCreepingOrJittering) {
  for (auto* w : car.all()) {
    EXPECT_TRUE(w->isGrounded());
    engine::WheelHit hit;
    ASSERT_TRUE(w->GetGroundHit(hit));
    EXPECT_NEAR(hit.force, 1200 * 9.81f / 4, 1200 * 9.81f / 4 * 0.1f);  // a quarter of the weight each
  }
  // At the target position half the travel is used: wheel centres 0.15 below their mounts.
  Vec3 pose;
  engine::Quat rot;
  car.fl->GetWorldPose(pose, rot);
  EXPECT_NEAR(pose.y, 0.35f, 0.02f);  // resting on the road by its radius

  Vec3 at = car.root->transform().position();
  engine::Quat facing = car.root->transform().rotation();
  RunSeconds(5);
  EXPECT_LT(glm::length(car.root->transform().position() - at), 0.005f);
  EXPECT_LT(glm::angle(car.root->transform().rotation() * glm::inverse(facing)), 0.002f);
  EXPECT_LT(glm::length(car.body->velocity()), 0.01f);
  for (auto* w : car.all()) EXPECT_NEAR(w->rpm(), 0, 1);
}

TEST_F(CarTest, DriveTorqueAcceleratesItStraightAndTheRimSpeedMatchesTheBodySpeed) {
  car.Drive(400);
  RunSeconds(4);
  float kmh = car.speedKmh();
  EXPECT_GT(kmh, 30);
  Vec3 p = car.root->transform().position();
  EXPECT_GT(p.z, 15);
  EXPECT_NEAR(p.x, 0, 0.1f);
  EXPECT_GT(car.root->transform().forward().z, 0.999f);
  for (auto* w : car.all()) {
    EXPECT_NEAR(RimSpeedKmh(*w), kmh, kmh * 0.05f) << w->object().name();
    EXPECT_GT(w->rpm(), 0);
  }
  // Coasting keeps it rolling: the rim speed still tells the body speed.
  car.Drive(0);
  RunSeconds(1);
  kmh = car.speedKmh();
  EXPECT_GT(kmh, 25);
  for (auto* w : car.all()) EXPECT_NEAR(RimSpeedKmh(*w), kmh, kmh * 0.05f);
}

TEST_F(CarTest, NegativeTorqueReverses) {
  car.Drive(-400);
  RunSeconds(2);
  EXPECT_LT(car.root->transform().position().z, -3);
  EXPECT_LT(car.fl->rpm(), 0);
}

TEST_F(CarTest, BrakesBringItToAStopAndHoldIt) {
  DriveTo(50);
  ASSERT_GE(car.speedKmh(), 50);
  float z0 = car.root->transform().position().z;
  car.Brake(1500);
  bool stopped = runner().RunUntil([&] { return car.speedKmh() < 0.2f; }, 6);
  EXPECT_TRUE(stopped);
  float distance = car.root->transform().position().z - z0;
  // From 50 km/h (13.9 m/s) with grip near 1 g: a little over 10 m, and well under 40.
  EXPECT_GT(distance, 8);
  EXPECT_LT(distance, 40);
  Vec3 at = car.root->transform().position();
  RunSeconds(2);
  EXPECT_LT(glm::length(car.root->transform().position() - at), 0.01f);
  EXPECT_NEAR(car.root->transform().position().x, 0, 0.2f);  // braked in a straight line
}

TEST_F(PhysicsTest, BrakedCarHoldsOnASlopeAndRollsDownWhenReleased) {
  auto* slope = scene().CreateObject("Slope");
  slope->transform().SetEulerAngles({-8, 0, 0});  // rising towards +z
  slope->AddComponent<engine::BoxCollider>()->size = {100, 1, 100};
  Car car = MakeCar({0, 1.2f, 0});
  car.Brake(500);
  RunSeconds(2);
  Vec3 at = car.root->transform().position();
  RunSeconds(4);
  EXPECT_LT(glm::length(car.root->transform().position() - at), 0.002f);
  car.Brake(0);
  RunSeconds(2);
  EXPECT_LT(car.root->transform().position().z, at.z - 2);  // downhill, on free wheels
}

struct SteerCase {
  const char* name;
  float steer;
  float side;  // +1: ends up on +x, the car's right
};

class SteerTest : public CarTest, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(SteerTest, SteeringTurnsItTowardsTheSideOfTheAngle) {
  const auto& c = GetParam();
  DriveTo(30);
  car.Drive(150);
  car.Steer(c.steer);
  RunSeconds(1.5);
  Vec3 p = car.root->transform().position();
  Vec3 forward = car.root->transform().forward();
  EXPECT_GT(p.x * c.side, 1.0f);
  EXPECT_GT(forward.x * c.side, 0.3f);
  EXPECT_GT(car.root->transform().up().y, 0.95f);  // on its wheels
  for (auto* w : car.all()) EXPECT_TRUE(w->isGrounded());
}

INSTANTIATE_TEST_SUITE_P(Steering, SteerTest,
                         ::testing::Values(SteerCase{"Right", 15, 1}, SteerCase{"Left", -15, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CarTest, WheelsOffTheGroundCarryNoLoadAndHangAtFullTravel) {
  car.root->transform().SetPosition({0, 5, 0});
  RunFrames(2);
  for (auto* w : car.all()) {
    EXPECT_FALSE(w->isGrounded());
    engine::WheelHit hit;
    EXPECT_FALSE(w->GetGroundHit(hit));
  }
  Vec3 pose;
  engine::Quat rot;
  car.fl->GetWorldPose(pose, rot);
  Vec3 mount = car.fl->object().transform().position();
  EXPECT_NEAR(glm::length(mount - pose), 0.3f, 1e-3f);
  // Falls back onto its wheels and settles.
  RunSeconds(3);
  EXPECT_NEAR(car.root->transform().position().y, 0.5f, 0.01f);  // radius plus half the travel
  EXPECT_LT(glm::length(car.body->velocity()), 0.02f);
}

// Drive and brake torque at once on a car that slides: the rim may run ahead of the road only
// as far as the tyre's grip curve reaches, and a small surplus of drive is pushed back by the
// road to no more than the slip of the grip's peak.
struct SpinCase {
  const char* name;
  float motor, brake, steer;
  bool heldAtPeak;  // the surplus is small enough for the road to hold the spin at the grip's peak
};

class SpinTest : public CarTest, public ::testing::WithParamInterface<SpinCase> {};

TEST_P(SpinTest, ASlidingWheelSpinsAtMostALittleFasterThanTheGround) {
  const auto& c = GetParam();
  const float kMostSlip = car.fl->forwardFriction.asymptoteSlip;  // past it more spin grips no better
  DriveTo(60, 1200);
  ASSERT_GE(car.speedKmh(), 60);
  car.Drive(c.motor);
  car.Brake(c.brake);
  car.Steer(c.steer);
  // The road's speed under a wheel, along its rolling direction.
  auto groundKmh = [&](engine::WheelCollider& w) {
    engine::WheelHit hit;
    if (!w.GetGroundHit(hit)) return -1.0f;
    return glm::dot(car.body->GetPointVelocity(hit.point), hit.forwardDir) * 3.6f;
  };
  float worst = -1e9f;
  for (int i = 0; i < 4 * 60; ++i) {
    RunFrames(1);
    for (auto* w : car.all()) {
      const float ground = groundKmh(*w);
      if (ground >= 0) worst = std::max(worst, RimSpeedKmh(*w) - ground * (1 + kMostSlip) - 5);
    }
  }
  EXPECT_LE(worst, 0) << "rim ahead of what the road allows by " << worst << " km/h";
  if (c.heldAtPeak) {
    const float peak = car.fl->forwardFriction.extremumSlip;
    for (auto* w : car.all()) {
      const float ground = groundKmh(*w);
      EXPECT_LE(RimSpeedKmh(*w), ground * (1 + peak) + 3) << w->object().name();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    DriveAndBrake, SpinTest,
    ::testing::Values(SpinCase{"SmallSurplusInABend", 1500, 1400, 30, true},
                      SpinCase{"LowSpeedBoostAgainstTheBrakes", 4000, 1400, 25, false},
                      SpinCase{"FullDriveStraight", 6000, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CarTest, WheelPoseTurnsWithTheSteerAngle) {
  car.Steer(30);
  Vec3 pose;
  engine::Quat rot;
  car.fr->GetWorldPose(pose, rot);
  Vec3 forward = rot * engine::kForward;
  EXPECT_NEAR(forward.x, std::sin(glm::radians(30.0f)), 1e-3f);
  EXPECT_NEAR(forward.z, std::cos(glm::radians(30.0f)), 1e-3f);
}

}  // namespace
}  // namespace physicstest
