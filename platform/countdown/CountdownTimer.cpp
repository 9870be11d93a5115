/*
 * Keeps a clock that runs to zero or up to a set duration, moving only in OnFrame and only while
 * counting. Two private facts decide what a call may do: whether the clock is counting, and
 * whether it has run out. Starting, stopping and resetting change these, show or hide the
 * container when asked to, and, apart from stopping, redraw the label. Running out sets the ended
 * mark, which StartTimer checks before it counts again.
 */
#include "platform/countdown/CountdownTimer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Time.h"

namespace platform {

void CountdownTimer::Describe(engine::Fields<CountdownTimer>& f) {
  f.Field("duration", &CountdownTimer::duration)
      .Field("countDown", &CountdownTimer::countDown)
      .Field("format", &CountdownTimer::format)
      .Field("startOnAwake", &CountdownTimer::startOnAwake)
      .Field("hideWhenStopped", &CountdownTimer::hideWhenStopped)
      .Field("startAgainAfterEnd", &CountdownTimer::startAgainAfterEnd)
      .Field("endHoldsUntilRearm", &CountdownTimer::endHoldsUntilRearm)
      .Field("text", &CountdownTimer::text)
      .Field("textContainer", &CountdownTimer::textContainer)
      .Field("onCountdownEnd", &CountdownTimer::onCountdownEnd)
      .ReadOnly("currentTime", [](const CountdownTimer& c) { return c.currentTime; })
      .ReadOnly("isCounting", [](const CountdownTimer& c) { return c.isCounting; })
      .ReadOnly("ended", &CountdownTimer::ended)
      .Operation("StartTimer", &CountdownTimer::StartTimer)
      .Operation("StopTimer", &CountdownTimer::StopTimer)
      .Operation("ResetTimer", &CountdownTimer::ResetTimer)
      .Operation("Rearm", &CountdownTimer::Rearm)
      .Operation("RefreshText", &CountdownTimer::RefreshText);
}

void CountdownTimer::OnAwake() {
  if (!text) text = object().GetComponentInChildren<engine::Text>(true);
  // A negative duration becomes 0, and such a timer ends on its first counted frame. This comes
  // before currentTime is taken from it.
  duration = std::max(0.0f, duration);
  currentTime = countDown ? duration : 0;
  if (startOnAwake) StartTimer();
  RefreshText();
}

engine::Object* CountdownTimer::container() const {
  if (engine::Object* c = textContainer.Get()) return c;
  if (engine::Text* t = text.Get()) return &t->object();
  return nullptr;
}

// A stopped timer goes on from currentTime. Only one that has run out goes back to its start
// value, and only if both end settings permit it.
void CountdownTimer::StartTimer() {
  if (ended_) {
    if (!startAgainAfterEnd || endHoldsUntilRearm) return;
    currentTime = countDown ? duration : 0;
    ended_ = false;
  }
  isCounting = true;
  if (engine::Object* c = container(); c && hideWhenStopped) c->SetActive(true);
  RefreshText();
}

void CountdownTimer::StopTimer() {
  isCounting = false;
  if (engine::Object* c = container(); c && hideWhenStopped) c->SetActive(false);
}

void CountdownTimer::ResetTimer() {
  isCounting = false;
  if (!endHoldsUntilRearm) ended_ = false;
  currentTime = countDown ? duration : 0;
  if (engine::Object* c = container(); c && hideWhenStopped) c->SetActive(false);
  RefreshText();
}

// The mark is cleared here because ResetTimer leaves it in place when endHoldsUntilRearm is set.
void CountdownTimer::Rearm() {
  ended_ = false;
  ResetTimer();
}

std::string CountdownTimer::TimeText() const {
  // Counting down shows a partly gone second as whole (2.4 s left shows "3"); up shows it gone.
  const float t = std::max(0.0f, currentTime);
  char buf[32];
  switch (format) {
    case Format::SecondsTenths:
      std::snprintf(buf, sizeof buf, "%.1f", countDown ? std::ceil(t * 10) / 10 : std::floor(t * 10) / 10);
      break;
    case Format::MinutesSeconds: {
      // Rounding comes before the split into minutes, so 59.2 s left becomes 60 and shows "1:00",
      // never "0:60".
      int s = int(countDown ? std::ceil(t) : std::floor(t));
      std::snprintf(buf, sizeof buf, "%d:%02d", s / 60, s % 60);
      break;
    }
    case Format::MinutesSecondsHundredths: {
      // Working in whole hundredths keeps the parts consistent: 75.5 s is 7550, which gives 1
      // minute, 15 seconds and 50 hundredths, "1:15.50".
      int cs = int(countDown ? std::ceil(t * 100) : std::floor(t * 100));
      std::snprintf(buf, sizeof buf, "%d:%02d.%02d", cs / 6000, (cs / 100) % 60, cs % 100);
      break;
    }
    default:
      std::snprintf(buf, sizeof buf, "%d", int(countDown ? std::ceil(t) : std::floor(t)));
      break;
  }
  return buf;
}

void CountdownTimer::RefreshText() {
  if (engine::Text* t = text.Get()) t->text = TimeText();
}

void CountdownTimer::OnFrame() {
  if (!isCounting) return;
  const float dt = engine::Time::deltaTime();
  bool done;
  if (countDown) {
    // Clamping makes the last label show exactly 0 (or the duration when counting up), however
    // long the final frame was.
    currentTime = std::max(0.0f, currentTime - dt);
    done = currentTime <= 0;
  } else {
    currentTime = std::min(duration, currentTime + dt);
    done = currentTime >= duration;
  }
  RefreshText();
  if (!done) return;
  // All state is settled and the container hidden before the event is raised, so a listener may
  // call StartTimer itself. Doing this after the call would stop and hide the timer it had just
  // restarted.
  isCounting = false;
  ended_ = true;
  if (engine::Object* c = container(); c && hideWhenStopped) c->SetActive(false);
  onCountdownEnd.Invoke();
}

}  // namespace platform
