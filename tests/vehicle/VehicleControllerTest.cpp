// The vehicle controller: its top speed, brakes and handbrake, who drives it, gears, nitro,
// lights, and what its creation does to the sound.
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/Input.h"
#include "tests/vehicle/VehicleFixture.h"

namespace vehicletest {
namespace {

TEST_F(VehicleTest, ReachesAboutItsMaximumSpeedAndNotBeyond) {
  Ground();
  auto* c = Car();
  c->maxSpeed = 80;
  Settle();
  c->gasInput = 1;
  float fastest = 0;
  for (int i = 0; i < 60 * 30; ++i) {
    RunFrames(1);
    fastest = std::max(fastest, c->forwardSpeed());
  }
  EXPECT_LE(fastest, 80.5f);
  EXPECT_GE(c->forwardSpeed(), 77);
  EXPECT_EQ(c->speed, c->speed);  // a number
  EXPECT_NEAR(c->speed, c->forwardSpeed(), 0.5f);
}

TEST_F(VehicleTest, BrakesStopItAndTheHandbrakeHoldsItOnASlope) {
  auto* slope = scene().CreateObject("Slope");
  slope->transform().SetEulerAngles({-10, 0, 0});  // rising towards +z
  slope->AddComponent<engine::BoxCollider>()->size = {200, 1, 200};
  auto* c = Car({0, 1.5f, 0});
  c->handbrakeInput = 1;
  RunSeconds(2);
  const Vec3 held = c->transform().position();
  RunSeconds(4);
  EXPECT_LT(glm::length(c->transform().position() - held), 0.01f);
  // Released with no pedal down, it stands on its brakes; gas takes it up the slope at once.
  c->handbrakeInput = 0;
  RunSeconds(2);
  EXPECT_LT(glm::length(c->transform().position() - held), 0.05f) << "rolls down once released";
  c->gasInput = 1;
  RunSeconds(2);
  EXPECT_GT(c->transform().position().z, held.z + 2);
  c->gasInput = 0;
  c->brakeInput = 1;
  ASSERT_TRUE(runner().RunUntil([&] { return c->speed < 0.3f; }, 5));
}

TEST_F(VehicleTest, AtRestWithNoPedalDownItStandsOnItsBrakesUntilAPedalAsks) {
  Ground();
  auto* c = Car();
  Settle();
  EXPECT_TRUE(c->holding());
  // A bump from behind (another car's, at about 11 km/h): it slides a little and stands again,
  // where a free-rolling car would coast on for tens of metres.
  const Vec3 before = c->transform().position();
  c->rigid()->SetVelocity({0, 0, 3});
  RunSeconds(3);
  EXPECT_LT(Distance(c, before), 1.5f);
  EXPECT_LT(c->speed, 0.3f);
  EXPECT_TRUE(c->holding());
  // Gas lets go of the brakes in the first step it is down.
  c->gasInput = 1;
  RunSeconds(0.05);  // a step or two
  EXPECT_FALSE(c->holding());
  RunSeconds(1);
  EXPECT_GT(c->forwardSpeed(), 8) << "gas moves a held car at once";
  // Rolling with no pedal down it coasts; only at rest do the brakes hold.
  c->gasInput = 0;
  RunSeconds(1);
  EXPECT_FALSE(c->holding());
  EXPECT_GT(c->forwardSpeed(), 5);
  // The brake pedal held at rest selects reverse, and reverse drives off the hold too.
  c->brakeInput = 1;
  ASSERT_TRUE(runner().RunUntil([&] { return c->direction == -1; }, 15));
  RunSeconds(1.5);
  EXPECT_FALSE(c->holding());
  EXPECT_LT(c->forwardSpeed(), -3);
}

TEST_F(VehicleTest, OutsideInputsDriveItAndThePlayersKeysDoNot) {
  Ground();
  auto* c = Car();
  Settle();
  backend().HoldKey(engine::Key::W, true);
  RunSeconds(2);
  EXPECT_LT(c->speed, 1) << "switched to outside inputs, the keys are not read";
  c->gasInput = 1;
  RunSeconds(2);
  EXPECT_GT(c->forwardSpeed(), 20);
  c->gasInput = 0;
  c->brakeInput = 1;
  RunSeconds(3);
  // Back to the player's controls: W drives it.
  c->brakeInput = 0;
  c->externalController = false;
  RunSeconds(2);
  EXPECT_GT(c->gasInput, 0.99f);
  EXPECT_GT(c->forwardSpeed(), 15);
  // Without control nothing the player presses reaches it.
  c->canControl = false;
  RunFrames(2);
  EXPECT_EQ(c->gasInput, 0);
  backend().HoldKey(engine::Key::W, false);
}

TEST_F(VehicleTest, HoldingTheBrakeAtAStandstillReversesAndGasGoesForwardAgain) {
  Ground();
  auto* c = Car();
  Settle();
  c->brakeInput = 1;
  RunSeconds(2.5);
  EXPECT_EQ(c->direction, -1);
  EXPECT_EQ(c->gear, -1);
  EXPECT_LT(c->forwardSpeed(), -5);
  EXPECT_GE(c->forwardSpeed(), -35.5f) << "reverse is slow";
  c->brakeInput = 0;
  c->gasInput = 1;
  RunSeconds(3);
  EXPECT_EQ(c->direction, 1);
  EXPECT_GT(c->forwardSpeed(), 10);
}

TEST_F(VehicleTest, TheGearboxShiftsUpWithSpeedAndTheSemiAutomaticWaitsForThePlayer) {
  Ground();
  auto* c = Car();
  Settle();
  c->gasInput = 1;
  std::vector<int> gears;
  for (int i = 0; i < 60 * 14; ++i) {
    RunFrames(1);
    if (gears.empty() || gears.back() != c->gear) gears.push_back(c->gear);
  }
  ASSERT_GE(gears.size(), 4u);
  for (size_t i = 0; i < gears.size(); ++i) EXPECT_EQ(gears[i], int(i) + 1) << "one gear up at a time, never down";
  EXPECT_LE(c->engineRPM, c->maxEngineRPM + 100);

  auto* manual = Car({10, 0.6f, 0});
  manual->semiAutomaticGear = true;
  Settle();
  manual->gasInput = 1;
  RunSeconds(6);
  EXPECT_EQ(manual->gear, 1);
  manual->GearShiftUp();
  RunSeconds(0.5);
  EXPECT_EQ(manual->gear, 2);
}

TEST_F(VehicleTest, NitroAddsPushWhileItLastsAndRefillsSlowly) {
  Ground();
  auto* plain = Car({-5, 0.6f, 0});
  auto* boosted = Car({5, 0.6f, 0});
  boosted->nitroEnabled = true;
  boosted->nitroCapacity = 100;
  Settle();
  for (auto* c : {plain, boosted}) c->gasInput = 1;
  ASSERT_TRUE(runner().RunUntil([&] { return plain->forwardSpeed() >= 100 && boosted->forwardSpeed() >= 100; }, 15));
  float from[2] = {plain->forwardSpeed(), boosted->forwardSpeed()};
  EXPECT_EQ(boosted->nitro, 100);
  for (auto* c : {plain, boosted}) c->boostInput = 1;  // ignored without nitro
  RunSeconds(1.5);
  EXPECT_GT(boosted->forwardSpeed() - from[1], plain->forwardSpeed() - from[0] + 3);
  EXPECT_LT(boosted->nitro, 100);
  RunSeconds(2);
  EXPECT_EQ(boosted->nitro, 0) << "50 a second empties 100 in two seconds";
  boosted->boostInput = 0;
  RunSeconds(3);
  EXPECT_GT(boosted->nitro, 5);
  EXPECT_LT(boosted->nitro, 15);
}

TEST_F(VehicleTest, ANewCarLeavesTheGamesVolumeAlone) {
  engine::AudioListener::volume = 0.25f;  // the player's choice, or a scene's
  Ground();
  Car();
  RunFrames(2);
  EXPECT_EQ(engine::AudioListener::volume.load(), 0.25f);
  engine::AudioListener::volume = 1.0f;
}

TEST_F(VehicleTest, LightsAndIndicatorsFollowTheControllersState) {
  Ground();
  auto* c = Car();
  c->externalController = false;
  RunFrames(2);
  engine::Object* beam = c->object().FindChild("Lights/LowBeam L");
  engine::Object* left = c->object().FindChild("Lights/Indicator FL");
  ASSERT_TRUE(beam && left);
  EXPECT_FALSE(beam->activeSelf());
  backend().PressKey(engine::Key::L);
  backend().PressKey(engine::Key::Q);
  RunFrames(3);
  EXPECT_TRUE(c->lowBeamHeadLightsOn);
  EXPECT_EQ(c->indicatorsOn, platform::IndicatorsOn::Left);
  EXPECT_TRUE(beam->activeSelf());
  int shown = 0;
  for (int i = 0; i < 120; ++i) {
    RunFrames(1);
    shown += left->activeSelf() ? 1 : 0;
  }
  EXPECT_GT(shown, 30);
  EXPECT_LT(shown, 90) << "it blinks";
}

}  // namespace
}  // namespace vehicletest
