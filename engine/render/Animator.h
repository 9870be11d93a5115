#pragma once
// A state machine of named timed states. Each state lasts `length` seconds of game time; at its
// end it may send an event, then loops, moves on to `next`, or holds its last moment. Triggers
// (SetTrigger) move between states along transitions; a trigger stays set until a transition
// uses it or ResetTrigger clears it. Animators advance in the late part of the frame.
//
// Controller files (assets/animators/*.json, resource path "animators/Name"):
//   {"default": "Idle",
//    "states": [{"name": "Idle", "length": 1, "loop": true},
//               {"name": "ShowRims", "length": 0.5, "next": "Rims", "event": "OnShown", "eventArg": 1}],
//    "transitions": [{"from": "Idle", "to": "ShowRims", "trigger": "ShowRims"},
//                    {"from": "Any State", "to": "Idle", "trigger": "Reset"}]}
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Reflect.h"
#include "engine/core/Value.h"

namespace engine {

struct AnimatorState {
  std::string name;
  float length = 1;   // seconds
  bool loop = false;
  std::string next;   // entered when a non-looping state ends; "" holds the state
  // Operation called on the components of the animator's object when the state ends (every
  // cycle for looping states); "" for none.
  std::string event;
  Value eventArg;
};

struct AnimatorTransition {
  std::string from;  // a state name, or "Any State" (or "") for every state
  std::string to;
  std::string trigger;
};

class AnimatorController {
 public:
  std::string name;
  std::string defaultState;  // "" : the first state
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;

  const AnimatorState* Find(const std::string& state) const;
  static std::shared_ptr<AnimatorController> FromFile(const std::string& filePath, const std::string& defaultName);
};

class Animator : public Component {
 public:
  std::shared_ptr<AnimatorController> controller;
  float speed = 1;

  static void Describe(Fields<Animator>& f);
  void OnAwake() override;

  // Building a controller in code; the first change copies a shared controller so that other
  // animators using it are not affected.
  AnimatorState& AddState(const std::string& name, float length, bool loop = false, const std::string& next = "");
  void AddTransition(const std::string& from, const std::string& to, const std::string& trigger);

  // Enters a state at once, at a fraction 0..1 of its length. Unknown names log an error.
  void Play(const std::string& state, float normalizedTime);
  void Play(const std::string& state) { Play(state, 0); }
  void SetTrigger(const std::string& trigger);
  void ResetTrigger(const std::string& trigger);
  bool IsTriggerSet(const std::string& trigger) const { return triggers_.count(trigger) != 0; }

  const std::string& currentState() const { return current_; }
  bool IsInState(const std::string& state) const { return current_ == state; }
  float stateTime() const { return time_; }  // seconds into the current state
  float normalizedTime() const;

  // Raised with the state's name whenever a state ends (after its event operation).
  Event<const std::string&> stateEnded;
  // Called with the state's name and its event name, for events that are not operations.
  std::function<void(const std::string& state, const std::string& event)> onEvent;

  // Advances by dt seconds of game time: first a triggered transition, then the clock.
  void Step(float dt);

 private:
  AnimatorController& OwnController();
  void Enter(const std::string& state, float time);
  void EndOfState(const AnimatorState& s);

  bool ownsController_ = false;
  std::string current_;
  float time_ = 0;
  bool held_ = false;  // a non-looping state without `next` that has ended
  uint64_t entries_ = 0;  // counts state entries, so an event that changes state is noticed
  std::set<std::string> triggers_;
};

}  // namespace engine
