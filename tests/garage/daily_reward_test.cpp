// The daily bonus ladder on the wall clock: the first claim of a fresh profile, the ladder built
// from the stored counter and stamp, the countdown, a whole cycle of ten and the next one.
#include <chrono>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/WallClock.h"
#include "game/garage/DailyReward.h"
#include "tests/garage/GarageFixture.h"

namespace garagetest {
namespace {

using std::chrono::hours;
using std::chrono::seconds;
using Daily = game::DailyRewardOrvo;

// Drives the garage's bonus ladder from outside: each panel test writes the profile or shifts the
// wall clock, opens the panel through its button, lets frames run, then reads tiles, counter and
// money. The stored counter is the zero-based index of the last claimed day, with -1 before the
// first, so the current day is one more than it. A changed profile reaches a ladder already built
// only through Restart, so the table tests stamp, restart and open in that order. The last test
// checks the text helpers without an engine.
class DailyTest : public GarageTest {
 protected:
  Daily& Ladder() { return *AnyObj("dailyBonus")->GetComponent<Daily>(); }
  // Days count from 0 in the tests but from 1 in the object names: Tile(0) ends in Day1.
  std::string Tile(int day) { return "DialogCanvas/dailyBonus/Tiles/Day" + std::to_string(day + 1); }
  // 3 claimed (tick), 2 current (timer or claim button), 1 future (neither).
  int StateOf(int day) {
    // Active is also false for an object that does not exist, so a wrong tile path reads as 1, a
    // future day, and not as an error.
    if (Active(Tile(day) + "/check")) return 3;
    if (Active(Tile(day) + "/timer") || Active(Tile(day) + "/clame")) return 2;
    return 1;
  }
  // Writes the profile only. The stamp is taken from the engine's wall clock, so it stays in step
  // with earlier shifts.
  void StampClaim(std::chrono::system_clock::duration ago, int counter) {
    ProfileStore::WriteText("last_rewarded", Daily::FormatStamp(engine::WallClock::Current() - ago));
    SetInt("current_day_reward", counter);
  }
  // Opens the panel and gives the countdown time for its refreshes: a claim is offered on the
  // refresh after the one that finds the time up, so up to a second after that.
  void OpenPanel(double seconds = 1.1) {
    if (!Active("dailyBonus")) {
      // A failed assertion here leaves only this helper; the calling test carries on.
      ASSERT_TRUE(Press("ShowDaily"));
    }
    RunSeconds(seconds);
  }
  int Amount(int day) { return AnyObj(Tile(day))->GetComponent<game::DailyRewardsOrvoUI>()->money; }
};

TEST_F(DailyTest, AFreshProfileClaimsTheFirstTileAtOnceAndThenWaitsADay) {
  OpenGarageAsReturningPlayer();
  // Shorter than the default wait, so that an offer arriving late on a fresh profile fails the
  // next line.
  OpenPanel(0.5);
  ASSERT_TRUE(Active(Tile(0) + "/clame")) << "offered within half a second";
  EXPECT_FALSE(Active(Tile(0) + "/timer"));
  ASSERT_TRUE(Press(Tile(0) + "/clame"));
  EXPECT_EQ(Int("money"), 10000 + Amount(0));
  EXPECT_EQ(TextOf("moneySystem"), std::to_string(10000 + Amount(0)));
  EXPECT_EQ(Int("current_day_reward"), 0) << "a fresh ladder starts before the first tile, so tile 0 counts";
  EXPECT_EQ(ProfileStore::ReadText("last_rewarded"), Daily::FormatStamp(engine::WallClock::Current()));
  EXPECT_FALSE(Active("dailyBonus")) << "the claim closes the panel";

  OpenPanel();
  EXPECT_EQ(StateOf(0), 3);
  EXPECT_EQ(StateOf(1), 2);
  EXPECT_EQ(StateOf(2), 1);
  EXPECT_FALSE(Active(Tile(1) + "/clame"));
  // In seconds: the claim was just over a second ago, so the time left lies in the last minute
  // below 24 hours.
  EXPECT_GT(Ladder().nextRewardTime, 23 * 3600 + 59 * 60);
  EXPECT_LT(Ladder().nextRewardTime, 24 * 3600);
  EXPECT_EQ(TextOf(Tile(1) + "/timer").rfind("Daily Bonus: 23:59:", 0), 0u) << TextOf(Tile(1) + "/timer");
}

TEST_F(DailyTest, TheLadderFollowsTheCounterAndTheStamp) {
  struct Case {
    const char* name;
    hours ago;
    int counter;
    int current;
    bool claimable;
    int counterAfter;
  };
  // Counter 4 makes day 5 current, claimable after 30 hours but not after 3. A week away costs no
  // progress. Counter 9 has no next day, so it is stored back as -1 and day 0 waits out the rest
  // of its 24 hours.
  const Case cases[] = {
      {"thirty hours after the fifth claim", hours(30), 4, 5, true, 4},
      {"three hours after the fifth claim", hours(3), 4, 5, false, 4},
      {"a week away", hours(24 * 7), 6, 7, true, 6},
      {"the tenth claim starts a new cycle", hours(1), 9, 0, false, -1},
  };
  OpenGarageAsReturningPlayer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StampClaim(c.ago, c.counter);
    Ladder().Restart();
    OpenPanel();
    EXPECT_EQ(Ladder().currentDay, c.current);
    EXPECT_EQ(Int("current_day_reward"), c.counterAfter);
    // With day 5 current, days 0 to 4 must read 3, day 5 must read 2 and days 6 to 9 must read 1.
    for (int d = 0; d < 10; ++d) EXPECT_EQ(StateOf(d), d < c.current ? 3 : d == c.current ? 2 : 1) << d;
    EXPECT_EQ(Active(Tile(c.current) + "/clame"), c.claimable);
    // The full path picks the button of this name inside the panel, not the one OpenPanel presses.
    ASSERT_TRUE(Press("DialogCanvas/dailyBonus/ShowDaily"));
  }
}

// Damaged or edited values never pay past the ladder or early: the ladder starts over at the
// first day, with an error line.
TEST_F(DailyTest, DamagedValuesStartTheLadderOverAtTheFirstDay) {
  struct Case {
    const char* name;
    std::string stamp;  // empty: a claim 30 hours ago
    int counter;
  };
  // Each row damages one value and leaves the other good. The first counter is the largest 32-bit
  // integer, which has no next day to step to.
  const Case cases[] = {
      {"a counter at the top of its range", "", 2147483647},
      {"a counter below the ladder", "", -5},
      {"a counter past the ladder", "", 10},
      {"a claim stamp after 2262", "2300-01-01 00:00:00", 4},
      {"a claim stamp that is no time", "yesterday", 4},
  };
  OpenGarageAsReturningPlayer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StampClaim(hours(30), c.counter);
    if (!c.stamp.empty()) ProfileStore::WriteText("last_rewarded", c.stamp);
    // Without this the errors of earlier rows would add to the count of one expected below.
    engine::Log::ClearCapture();
    Ladder().Restart();
    EXPECT_EQ(Ladder().currentDay, 0);
    EXPECT_EQ(Int("current_day_reward"), -1);
    EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error, "starting over at the first day"), 1u);
    OpenPanel();
    ASSERT_TRUE(Active(Tile(0) + "/clame"));
    // Money carries over from row to row, so the payment is measured against the balance just
    // before the claim.
    const int32_t before = Int("money");
    ASSERT_TRUE(Press(Tile(0) + "/clame"));
    EXPECT_EQ(Int("money"), before + Amount(0)) << "the first day's amount, not a later one";
    EXPECT_EQ(Int("current_day_reward"), 0);
  }
}

TEST_F(DailyTest, TheCountdownRunsTwiceASecondAndEndsInTheClaimButton) {
  OpenGarageAsReturningPlayer();
  StampClaim(hours(3), 4);
  OpenPanel();
  const std::string timer = Tile(5) + "/timer";
  const std::string first = TextOf(timer);
  // Three hours gone leaves 21, less the second or so the panel has been open; only the prefix is
  // compared, as the exact second may vary.
  EXPECT_EQ(first.rfind("Daily Bonus: 20:59:", 0), 0u) << first;
  const float due = Ladder().nextUpdate;
  RunSeconds(0.5);
  EXPECT_NEAR(Ladder().nextUpdate, due + 0.5f, 0.02f) << "refreshed half a second later";
  const int64_t left = Ladder().nextRewardTime;
  RunSeconds(2.0);
  EXPECT_LT(Ladder().nextRewardTime, left);
  EXPECT_NE(TextOf(timer), first);

  // 3 + 21 hours completes the day while the panel stays open, so the running countdown must
  // notice it by itself.
  engine().wallClock().Shift(hours(21));
  RunSeconds(1.1);
  EXPECT_TRUE(Active(Tile(5) + "/clame"));
  EXPECT_FALSE(Active(timer));
}

TEST_F(DailyTest, EveryTileOfEveryCycleIsClaimedOnce) {
  OpenGarageAsReturningPlayer();
  int total = 0;
  // Twelve claims go through all ten days and then days 0 and 1 again, which crosses the start of
  // a new cycle.
  for (int claim = 0; claim < 12; ++claim) {
    SCOPED_TRACE(claim);
    const int day = claim % 10;
    OpenPanel();
    ASSERT_TRUE(Active(Tile(day) + "/clame"));
    for (int d = 0; d < 10; ++d)
      if (d != day) {
        EXPECT_FALSE(Active(Tile(d) + "/clame")) << d;
      }
    ASSERT_TRUE(Press(Tile(day) + "/clame"));
    total += Amount(day);
    // The tenth claim is counted and the ladder, built again at once, starts the next cycle.
    EXPECT_EQ(Int("current_day_reward"), day == 9 ? -1 : day);
    // An hour more than the wait, so the next tile is due when the panel opens again.
    engine().wallClock().Shift(hours(25));
  }
  EXPECT_EQ(Int("money"), 10000 + total);
}

TEST_F(DailyTest, WithoutAWalletTheClaimDoesNothing) {
  OpenGarageAsReturningPlayer();
  OpenPanel();
  engine::Destroy(&Wallet());
  // Lets the destruction take effect before the press.
  RunFrames(1);
  ASSERT_TRUE(Press(Tile(0) + "/clame"));
  EXPECT_EQ(Int("money"), 10000);
  // The counter must not even be created, or the day would be lost without payment.
  EXPECT_FALSE(ProfileStore::Contains("current_day_reward"));
  EXPECT_TRUE(Active(Tile(0) + "/clame")) << "still offered";
}

TEST(DailyText, SpansAndStampsReadAsExpected) {
  // The day part appears only from 24 hours up, and a negative span carries one sign in front.
  const std::pair<seconds, const char*> spans[] = {{seconds(23 * 3600 + 59 * 60 + 58), "23:59:58"},
                                                   {seconds(-(3600 + 2 * 60 + 3)), "-01:02:03"},
                                                   {seconds(86400), "1.00:00:00"},
                                                   {seconds(0), "00:00:00"},
                                                   {seconds(3 * 86400 + 5), "3.00:00:05"}};
  for (const auto& [span, text] : spans) EXPECT_EQ(Daily::FormatSpan(span), text);
  // Cuts towards zero: -1999 ms gives -1 second, not -2.
  EXPECT_EQ(Daily::StripMilliseconds(std::chrono::milliseconds(-1999)), seconds(-1));
  EXPECT_EQ(Daily::StripMilliseconds(std::chrono::milliseconds(59999)), seconds(59));

  // A whole second, since a stamp holds no finer part and the round trip must be exact.
  const auto now = std::chrono::system_clock::from_time_t(1767355200);
  auto back = Daily::ParseStamp(Daily::FormatStamp(now));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, now);
  for (const char* bad : {"", "yesterday", "2026-13-01 10:00:00", "2026-01-01 10:00", "2026-01-01 10:00:00 extra"})
    EXPECT_FALSE(Daily::ParseStamp(bad)) << bad;
}

}  // namespace
}  // namespace garagetest
