// The path follower every self-driving car stands on: when a point counts as reached, where it
// aims, what speed a bend allows, the pedals that hold a speed.
#include <gtest/gtest.h>

#include "platform/vehicle/PathFollower.h"

namespace {

using engine::Vec3;
using platform::PathFollower;

// An L: 40 m north, then 40 m east, then back.
PathFollower L(bool loop, bool passedCounts) {
  PathFollower f;
  f.points = {{0, 0, 0}, {0, 0, 20}, {0, 0, 40}, {20, 0, 40}, {40, 0, 40}};
  f.loop = loop;
  f.passedCounts = passedCounts;
  f.reachDistance = 5;
  return f;
}

struct AdvanceCase {
  const char* name;
  bool loop, passedCounts;
  int start;
  Vec3 at;
  int expected;
};

class AdvanceCases : public ::testing::TestWithParam<AdvanceCase> {};

TEST_P(AdvanceCases, MovesOnPastWhatItReached) {
  const auto& c = GetParam();
  PathFollower f = L(c.loop, c.passedCounts);
  f.current = c.start;
  f.Advance(c.at);
  EXPECT_EQ(f.current, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AdvanceCases,
    ::testing::Values(AdvanceCase{"FarStays", true, true, 1, {0, 0, 5}, 1},
                      AdvanceCase{"CloseMovesOn", true, true, 1, {0, 0, 17}, 2},
                      AdvanceCase{"PassedWideCounts", true, true, 1, {8, 0, 24}, 2},
                      AdvanceCase{"PassedWideDoesNotCountForTheRace", true, false, 1, {8, 0, 24}, 1},
                      AdvanceCase{"LastWrapsOnALoop", true, true, 4, {39, 0, 40}, 0},
                      AdvanceCase{"AnOpenPathEndsAtItsLast", false, true, 4, {39, 0, 40}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PathFollower, AimsAheadRoundTheCornerAndSlowsForIt) {
  PathFollower f = L(false, true);
  f.current = 2;
  // 5 m short of the corner, aiming 10 m ahead: 5 m into the leg east.
  Vec3 aim = f.Aim({0, 0, 35}, 10);
  EXPECT_NEAR(aim.x, 5, 1e-3f);
  EXPECT_NEAR(aim.z, 40, 1e-3f);
  EXPECT_NEAR(f.BendDegrees(2), 90, 1e-3f);
  EXPECT_NEAR(f.BendDegrees(1), 0, 1e-3f);
  // Far from the corner the straight's speed; close to it the corner's.
  EXPECT_NEAR(f.SpeedAhead({0, 0, -100}, 80, 30), 80, 1e-3f);
  EXPECT_NEAR(f.SpeedAhead({0, 0, 39}, 80, 30), 30 + 1 * 1.2f, 0.05f);
  EXPECT_NEAR(f.Nearest({18, 0, 38}), 3, 0);
}

TEST(PathFollower, PedalsHoldASpeed) {
  struct Case {
    float wanted, current, gas, brake;
  } cases[] = {{50, 30, 1, 0}, {50, 46, 0.5f, 0}, {50, 52, 0, 0}, {50, 57.5f, 0, 0.5f}, {0, 30, 0, 1}};
  for (const auto& c : cases) {
    platform::Pedals p = platform::HoldSpeed(c.wanted, c.current);
    EXPECT_NEAR(p.gas, c.gas, 1e-3f) << c.wanted << " at " << c.current;
    EXPECT_NEAR(p.brake, c.brake, 1e-3f) << c.wanted << " at " << c.current;
  }
  EXPECT_NEAR(platform::Bearing({1, 0, 1}), 45, 1e-3f);
  EXPECT_NEAR(platform::SideShare({3, 0, 4}), 0.6f, 1e-5f);
}

}  // namespace
