/*
 * Loads state machines from JSON and plays them. Step lets at most one triggered transition fire,
 * then advances the clock and hands a state that reaches its end to EndOfState, which sends the
 * event and raises stateEnded. Changes of state go through Enter, whose entry counter tells Step
 * that a handler has picked a state of its own.
 */
#include "engine/render/Animator.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/JsonValue.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"

namespace engine {

const AnimatorState* AnimatorController::Find(const std::string& state) const {
  for (const auto& s : states)
    if (s.name == state) return &s;
  return nullptr;
}

// A file that cannot be opened gives null without a log; a malformed one gives null with an error,
// so a half-read controller never gets out.
std::shared_ptr<AnimatorController> AnimatorController::FromFile(const std::string& filePath,
                                                                 const std::string& defaultName) {
  std::ifstream in(filePath);
  if (!in) return nullptr;
  auto c = std::make_shared<AnimatorController>();
  c->name = defaultName;
  try {
    nlohmann::json j;
    in >> j;
    c->name = j.value("name", defaultName);
    c->defaultState = j.value("default", std::string());
    // at() throws when its key is missing, which drops the whole controller in the catch below;
    // value() falls back to a default instead.
    for (const auto& s : j.at("states")) {
      AnimatorState st;
      st.name = s.at("name").get<std::string>();
      st.length = s.value("length", 1.0f);
      st.loop = s.value("loop", false);
      st.next = s.value("next", std::string());
      st.event = s.value("event", std::string());
      if (s.contains("eventArg")) st.eventArg = ToValue(s["eventArg"]);
      c->states.push_back(std::move(st));
    }
    if (j.contains("transitions"))
      for (const auto& t : j["transitions"])
        c->transitions.push_back({t.value("from", std::string()), t.at("to").get<std::string>(),
                                  t.at("trigger").get<std::string>()});
  } catch (const std::exception& e) {
    Log::Error("Animator file " + filePath + " is malformed: " + e.what());
    return nullptr;
  }
  return c;
}

void Animator::Describe(Fields<Animator>& f) {
  f.Field("controller", &Animator::controller)
      .Field("speed", &Animator::speed)
      .ReadOnly("currentState", &Animator::currentState)
      .Operation("Play", static_cast<void (Animator::*)(const std::string&)>(&Animator::Play))
      .Operation("SetTrigger", &Animator::SetTrigger)
      .Operation("ResetTrigger", &Animator::ResetTrigger);
}

void Animator::OnAwake() {
  RenderSystem::Of(object().scene());
  // A state entered before awake, by AddState or Play, is kept. Otherwise the start is the default
  // state, or the first one when the default is empty or names no state.
  if (current_.empty() && controller && !controller->states.empty()) {
    const AnimatorState* s = controller->Find(controller->defaultState);
    Enter(s ? s->name : controller->states.front().name, 0);
  }
}

AnimatorController& Animator::OwnController() {
  if (!controller)
    controller = std::make_shared<AnimatorController>();
  else if (!ownsController_)
    controller = std::make_shared<AnimatorController>(*controller);
  ownsController_ = true;
  return *controller;
}

AnimatorState& Animator::AddState(const std::string& name, float length, bool loop, const std::string& next) {
  auto& c = OwnController();
  AnimatorState s;
  s.name = name;
  s.length = length;
  s.loop = loop;
  s.next = next;
  c.states.push_back(std::move(s));
  if (current_.empty()) Enter(name, 0);
  // The reference points into the states vector, so a later AddState may invalidate it.
  return c.states.back();
}

void Animator::AddTransition(const std::string& from, const std::string& to, const std::string& trigger) {
  OwnController().transitions.push_back({from, to, trigger});
}

void Animator::Play(const std::string& state, float normalizedTime) {
  const AnimatorState* s = controller ? controller->Find(state) : nullptr;
  if (!s) {
    Log::Error("Animator on " + object().name() + " has no state named " + state);
    return;
  }
  // A fraction of 0.25 in a 2 second state enters it at 0.5 seconds.
  Enter(state, std::clamp(normalizedTime, 0.0f, 1.0f) * s->length);
}

void Animator::SetTrigger(const std::string& trigger) { triggers_.insert(trigger); }
void Animator::ResetTrigger(const std::string& trigger) { triggers_.erase(trigger); }

float Animator::normalizedTime() const {
  const AnimatorState* s = controller ? controller->Find(current_) : nullptr;
  return s && s->length > 0 ? time_ / s->length : 0.0f;
}

void Animator::Enter(const std::string& state, float time) {
  current_ = state;
  time_ = time;
  // Clearing held_ lets the clock run again. The counter also grows when the same state is entered
  // anew, which comparing names would miss.
  held_ = false;
  ++entries_;
}

void Animator::EndOfState(const AnimatorState& s) {
  // Copies: the handlers may change this animator's states.
  const std::string state = s.name, event = s.event;
  const Value arg = s.eventArg;
  if (!event.empty()) {
    bool delivered = false;
    // Receivers are gathered before the first call, since a handler may add or destroy components;
    // one that is gone by its turn is skipped.
    std::vector<Ref<Component>> receivers;
    for (const auto& c : object().components())
      if (c->IsAlive()) receivers.emplace_back(c.get());
    for (auto& r : receivers) {
      Component* c = r.Get();
      if (!c) continue;
      const TypeInfo* t = c->typeInfo() ? c->typeInfo() : ComponentRegistry::Find(std::type_index(typeid(*c)));
      const OperationInfo* op = t ? t->FindOperation(event) : nullptr;
      if (!op) continue;
      // Set before the call, so finding the operation counts as delivery whatever the handler
      // does.
      delivered = true;
      Engine::Guard("animation event", c, [&] { op->call(*c, arg); });
    }
    if (onEvent) {
      delivered = true;
      onEvent(state, event);
    }
    if (!delivered)
      Log::Error("Animation event " + event + " of state " + state + " on " + object().name() + " has no receiver");
  }
  stateEnded.Raise(state);
}

void Animator::Step(float dt) {
  if (!controller) return;
  // List order decides between transitions that could fire. One whose target does not exist is
  // passed over and leaves its trigger set.
  for (const auto& t : controller->transitions) {
    if (!triggers_.count(t.trigger)) continue;
    bool fromAny = t.from.empty() || t.from == "Any State";
    if (!fromAny && t.from != current_) continue;
    if (!controller->Find(t.to)) continue;
    triggers_.erase(t.trigger);
    Enter(t.to, 0);
    break;
  }
  const AnimatorState* s = controller->Find(current_);
  if (!s || held_) return;
  time_ += dt * speed;
  // A long frame may pass several ends; the bound keeps zero-length chains from spinning.
  for (int guard = 0; guard < 64 && s && !held_ && time_ >= s->length; ++guard) {
    if (s->loop && s->length <= 0) break;
    // The excess carries on: a 1 second loop at 2.5 seconds ends twice in this Step and stands at
    // 0.5.
    float over = time_ - s->length;
    uint64_t before = entries_;
    // A copy, because handlers may change the states and leave s dangling; it is looked up again
    // at the end of the pass.
    AnimatorState ended = *s;
    EndOfState(ended);
    if (!controller || entries_ != before) return;  // a handler chose the next state itself
    if (ended.loop) {
      time_ = over;
    } else if (!ended.next.empty() && controller->Find(ended.next)) {
      Enter(ended.next, over);
    } else {
      // Pinned to the end, so normalizedTime reads 1 while a state of positive length is held.
      time_ = ended.length;
      held_ = true;
    }
    s = controller->Find(current_);
  }
}

}  // namespace engine
