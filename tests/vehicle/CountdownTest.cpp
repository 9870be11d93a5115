// The countdown timer widget: counting either way, its text, stop, reset, and its end event.
#include <gtest/gtest.h>

#include "engine/ui/Text.h"
#include "platform/countdown/CountdownTimer.h"
#include "tests/support/TestSupport.h"

namespace vehicletest {
namespace {

using platform::CountdownTimer;

// Each test builds a timer with a text below it, starts it, lets time run and checks the text, the
// time and how often the end event came. Make has to come first, as it fills the timer, the label
// and the listener that counts into ends.
class CountdownTest : public testsupport::EngineTest {
 protected:
  CountdownTimer* timer = nullptr;
  engine::Text* label = nullptr;
  int ends = 0;
  CountdownTimer* Make(float duration, bool down, CountdownTimer::Format format = CountdownTimer::Format::Seconds) {
    auto* o = scene().CreateObject("Timer");
    auto* holder = scene().CreateObject("TimeText", o);
    label = holder->AddComponent<engine::Text>();
    timer = o->AddComponent<CountdownTimer>();
    timer->duration = duration;
    timer->countDown = down;
    timer->format = format;
    // The reset comes after the settings, so that the time and the text follow the new duration
    // before any frame has run.
    timer->ResetTimer();
    timer->onCountdownEnd.AddListener([this] { ++ends; });
    return timer;
  }
};

TEST_F(CountdownTest, CountsDownShowingWholeSecondsLeftAndEndsOnce) {
  Make(3, true);
  EXPECT_EQ(label->text, "3");
  EXPECT_FALSE(timer->isCounting);
  timer->StartTimer();
  EXPECT_TRUE(timer->isCounting);
  RunSeconds(0.5);
  EXPECT_EQ(label->text, "3");  // 2.5 s left
  RunSeconds(1.0);
  // Seconds are rounded up: 1.5 s left reads "2", and "0" appears only when the time is out.
  EXPECT_EQ(label->text, "2");
  EXPECT_EQ(ends, 0);
  RunSeconds(2);
  EXPECT_EQ(label->text, "0");
  EXPECT_FALSE(timer->isCounting);
  EXPECT_EQ(ends, 1);
  RunSeconds(3);
  EXPECT_EQ(ends, 1) << "the end event is raised once";
}

TEST_F(CountdownTest, CountsUpToItsDurationInTheChosenFormat) {
  Make(90, false, CountdownTimer::Format::MinutesSecondsHundredths);
  EXPECT_EQ(label->text, "0:00.00");
  timer->StartTimer();
  RunSeconds(61.5);
  EXPECT_NEAR(timer->currentTime, 61.5, 0.02);
  // Only minutes and seconds are compared, since the hundredths depend on where the frames fall.
  EXPECT_EQ(label->text.substr(0, 5), "1:01.");
  RunSeconds(30);
  // 91.5 s have run by now, but the count is held at its duration of 90 s.
  EXPECT_EQ(label->text, "1:30.00");
  EXPECT_EQ(ends, 1);
}

TEST_F(CountdownTest, StopHoldsTheTimeAndResetGoesBackToTheStart) {
  Make(5, true);
  timer->StartTimer();
  RunSeconds(2);
  timer->StopTimer();
  float held = timer->currentTime;
  RunSeconds(2);
  EXPECT_FLOAT_EQ(timer->currentTime, held);
  timer->StartTimer();  // goes on from there
  RunSeconds(1);
  EXPECT_NEAR(timer->currentTime, held - 1, 0.02);
  timer->ResetTimer();
  EXPECT_FALSE(timer->isCounting);
  EXPECT_FLOAT_EQ(timer->currentTime, 5);
  EXPECT_EQ(label->text, "5");
  // Longer than the whole duration: a timer that was still running would have raised its end
  // event.
  RunSeconds(6);
  EXPECT_EQ(ends, 0);
}

TEST_F(CountdownTest, StartingAgainAfterTheEndFollowsItsSetting) {
  Make(1, true);
  timer->StartTimer();
  RunSeconds(1.5);
  ASSERT_EQ(ends, 1);
  timer->startAgainAfterEnd = false;
  // With the setting off, a start after the end is ignored, so neither the time nor the event
  // count moves.
  timer->StartTimer();  // a held parking spot keeps asking
  RunSeconds(2);
  EXPECT_EQ(ends, 1);
  EXPECT_FALSE(timer->isCounting);
  timer->startAgainAfterEnd = true;
  timer->StartTimer();  // from the start again
  // Checked before a frame runs: the restart itself puts the time back to the full duration.
  EXPECT_FLOAT_EQ(timer->currentTime, 1);
  RunSeconds(1.5);
  EXPECT_EQ(ends, 2);
}

TEST_F(CountdownTest, HidesItsTextContainerWhileStoppedWhenAsked) {
  Make(2, true);
  timer->hideWhenStopped = true;
  // Setting the flag is followed by a reset, which applies it to the stopped timer.
  timer->ResetTimer();
  EXPECT_FALSE(timer->container()->activeSelf());
  timer->StartTimer();
  EXPECT_TRUE(timer->container()->activeSelf());
  timer->StopTimer();
  EXPECT_FALSE(timer->container()->activeSelf());
  // Running out is stopping too: the last number does not stay on the screen.
  timer->StartTimer();
  // The timer was stopped with about 2 s left, so 2.5 s carries it past the end.
  RunSeconds(2.5);
  EXPECT_TRUE(timer->ended());
  EXPECT_FALSE(timer->container()->activeSelf());
}

}  // namespace
}  // namespace vehicletest
