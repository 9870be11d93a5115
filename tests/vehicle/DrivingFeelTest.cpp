// Driving feel on the real physics: rest to 100 km/h and 100 km/h to rest for every preset, a
// right-angle bend on the semi-arcade preset, a car at rest and after a jump.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "tests/vehicle/VehicleFixture.h"

namespace vehicletest {
namespace {

struct PresetCase {
  const char* name;
  int preset;
  float minSeconds, maxSeconds;  // rest to 100 km/h, as fits the preset's class of car
};

class PresetTest : public VehicleTest, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(PresetTest, ReachesAHundredInItsClassTimeAndStopsFromItWithin30To50Metres) {
  const auto& p = GetParam();
  ASSERT_TRUE(platform::VehicleSettings::Get().SetBehaviorType(p.preset));
  Ground();
  auto* c = Car();
  Settle();
  c->gasInput = 1;
  double t0 = engine::Time::time();
  ASSERT_TRUE(runner().RunUntil([&] { return c->forwardSpeed() >= 100; }, 20));
  double took = engine::Time::time() - t0;
  EXPECT_GE(took, p.minSeconds);
  EXPECT_LE(took, p.maxSeconds);

  Vec3 from = c->transform().position();
  c->gasInput = 0;
  c->brakeInput = 1;
  ASSERT_TRUE(runner().RunUntil([&] { return c->speed < 0.5f; }, 10));
  float stoppedIn = Distance(c, from);
  EXPECT_GE(stoppedIn, 30);
  EXPECT_LE(stoppedIn, 50);
  EXPECT_LT(std::abs(c->transform().position().x), 1.0f) << "braked in a straight line";
}

INSTANTIATE_TEST_SUITE_P(Presets, PresetTest,
                         ::testing::Values(PresetCase{"Simulator", 0, 5, 7.5f}, PresetCase{"Racing", 1, 3.8f, 5.2f},
                                           PresetCase{"SemiArcade", 2, 4.6f, 6.5f}, PresetCase{"Drift", 3, 6.5f, 9.5f},
                                           PresetCase{"Fun", 4, 2.5f, 4.2f}, PresetCase{"Custom", 5, 5, 7.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VehicleTest, PresetsReallyDriveDifferently) {
  // The same handbrake turn at 60 km/h: the drift preset swings its tail far wider than the
  // semi-arcade preset, whose assists hold it close to its line.
  auto slideAngle = [&](int preset) {
    platform::VehicleSettings::Get().SetBehaviorType(preset);
    auto* c = Car({float(preset) * 60, 0.6f, 0});
    Settle();
    c->gasInput = 1;
    runner().RunUntil([&] { return c->forwardSpeed() >= 60; }, 15);
    c->gasInput = 0.4f;
    c->steerInput = 0.6f;
    c->handbrakeInput = 1;
    float worst = 0;
    for (int i = 0; i < 60; ++i) {
      RunFrames(1);
      Vec3 v = c->rigid()->velocity();
      v.y = 0;
      if (glm::length(v) < 3) break;
      float lateral = glm::dot(v, c->transform().right()), along = glm::dot(v, c->transform().forward());
      worst = std::max(worst, std::abs(glm::degrees(std::atan2(lateral, std::abs(along)))));
    }
    engine::Destroy(&c->object());
    return worst;
  };
  Ground();
  float drift = slideAngle(platform::kDrift);
  float semi = slideAngle(platform::kSemiArcade);
  EXPECT_GT(drift, semi + 8) << "drift " << drift << " semi-arcade " << semi;
}

TEST_F(VehicleTest, SemiArcadeTakesARightAngleBendAt40WithoutSpinningOut) {
  platform::VehicleSettings::Get().SetBehaviorType(platform::kSemiArcade);
  Ground();
  auto* c = Car();
  Settle();
  c->gasInput = 1;
  ASSERT_TRUE(runner().RunUntil([&] { return c->forwardSpeed() >= 40; }, 10));
  // Hold about 40 with the wheel turned hard right until the car faces +x.
  float worstSlip = 0;
  c->steerInput = 1;
  bool turned = runner().RunUntil(
      [&] {
        c->gasInput = c->forwardSpeed() < 40 ? 0.6f : 0.0f;
        Vec3 v = c->rigid()->velocity();
        float lateral = glm::dot(v, c->transform().right()), along = glm::dot(v, c->transform().forward());
        worstSlip = std::max(worstSlip, std::abs(glm::degrees(std::atan2(lateral, std::max(std::abs(along), 0.5f)))));
        return c->transform().forward().x > 0.99f;
      },
      8);
  ASSERT_TRUE(turned);
  c->steerInput = 0;
  RunSeconds(1.5);
  EXPECT_LT(worstSlip, 15) << "the tail never stepped out far";
  EXPECT_GT(c->forwardSpeed(), 20) << "still driving on";
  EXPECT_LT(std::abs(c->rigid()->angularVelocity().y), 0.3f) << "not spinning";
  EXPECT_GT(c->transform().up().y, 0.97f);
}

TEST_F(VehicleTest, AtRestItNeitherCreepsNorSinksAndAfterAJumpItSettlesOnItsWheels) {
  Ground();
  auto* c = Car();
  RunSeconds(2);
  const Vec3 rest = c->transform().position();
  RunSeconds(5);
  EXPECT_LT(glm::length(c->transform().position() - rest), 0.005f) << "no creep with nothing pressed";
  EXPECT_NEAR(c->engineRPM, c->minEngineRPM, 50);

  // Dropped from 3 m (a jump's landing), it bounces back to the same ride height.
  c->transform().SetPosition(rest + Vec3(0, 3, 0));
  c->rigid()->SetVelocity({0, 0, 0});
  float lowest = 10;
  for (int i = 0; i < 60 * 4; ++i) {
    RunFrames(1);
    lowest = std::min(lowest, c->transform().position().y);
  }
  EXPECT_GT(lowest, rest.y - 0.3f) << "the suspension caught it";
  EXPECT_NEAR(c->transform().position().y, rest.y, 0.01f);
  EXPECT_TRUE(c->isGrounded());
  Vec3 landed = c->transform().position();
  RunSeconds(3);
  EXPECT_LT(glm::length(c->transform().position() - landed), 0.005f);
}

}  // namespace
}  // namespace vehicletest
