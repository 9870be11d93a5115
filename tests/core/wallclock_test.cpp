/*
 * Tests that the headless wall clock begins at a fixed Unix time, moves on with the simulated
 * seconds the fixture runs, and can be shifted forward or back.
 */
#include <chrono>

#include "engine/core/WallClock.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace std::chrono;
using testsupport::EngineTest;

class WallClockTest : public EngineTest {};

TEST_F(WallClockTest, HeadlessStartsAtTheFixedMomentAndAdvancesWithTheSimulatedClock) {
  const auto start = engine::WallClock::Current();
  EXPECT_NEAR(duration_cast<seconds>(start.time_since_epoch()).count(), engine::WallClock::kHeadlessStartUnix, 2);
  RunSeconds(10);
  EXPECT_NEAR(duration<double>(engine::WallClock::Current() - start).count(), 10.0, 0.05);
}

TEST_F(WallClockTest, ShiftMovesTheClockEitherWay) {
  const auto before = engine::WallClock::Current();
  engine().wallClock().Shift(hours(30));
  EXPECT_NEAR(duration<double>(engine::WallClock::Current() - before).count(), 30 * 3600.0, 1);
  // Shifts add up: 30 hours forward and then 33 back leaves the clock 3 hours before the first
  // reading.
  engine().wallClock().Shift(hours(-33));
  EXPECT_NEAR(duration<double>(engine::WallClock::Current() - before).count(), -3 * 3600.0, 1);
}

}  // namespace
