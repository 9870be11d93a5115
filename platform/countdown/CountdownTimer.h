#pragma once
// The countdown timer widget: counts down from a designer-set duration to zero (or up from zero
// to it), shows the time on a text label, and raises its end event once when the count runs
// out. Start, stop and reset are bound to screen events or called by game code.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiEvent.h"

namespace platform {

class CountdownTimer : public engine::Component {
 public:
  enum class Format { Seconds = 0, SecondsTenths = 1, MinutesSeconds = 2, MinutesSecondsHundredths = 3 };

  float duration = 3;          // seconds
  bool countDown = true;       // false: counts up from 0 to duration
  Format format = Format::Seconds;
  bool startOnAwake = false;
  bool hideWhenStopped = false;  // hide the text's container while not counting
  // After the count ran out, StartTimer counts again from the start; when false it does nothing
  // until ResetTimer (so a held parking spot is not won twice).
  bool startAgainAfterEnd = true;
  // After the count ran out, ResetTimer only puts the time shown back: the end holds, so neither
  // a reset nor a start counts again until Rearm (a parking level pays once per visit however
  // often the car leaves its spot and comes back).
  bool endHoldsUntilRearm = false;
  engine::Ref<engine::Text> text;             // the label showing the time
  engine::Ref<engine::Object> textContainer;  // the object holding the label (its own when not set)
  engine::ButtonClickedEvent onCountdownEnd;  // raised once each time the count runs out

  float currentTime = 0;  // seconds shown: left when counting down, gone when counting up
  bool isCounting = false;

  static void Describe(engine::Fields<CountdownTimer>& f);
  void OnAwake() override;
  void OnFrame() override;

  void StartTimer();   // counts on from the current time (from the start after a reset or an end)
  bool ended() const { return ended_; }
  void StopTimer();    // holds the current time
  void ResetTimer();   // back to the start value, not counting
  void Rearm();        // a reset that also ends a held end
  void RefreshText();  // the label shows the current time
  std::string TimeText() const;
  engine::Object* container() const;

 private:
  bool ended_ = false;
};

}  // namespace platform
