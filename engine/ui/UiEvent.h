#pragma once
// UI events (a button's onClick, a slider's onValueChanged). Listeners bound at scene assembly
// (designer calls, engine::BoundCall) are kept apart from listeners added at run time, so that
// RemoveAllListeners() clears only the run-time ones. Invoke() calls the assembled ones first,
// in their order, then the run-time ones in the order they were added. A listener added while
// the event runs is first called by the next Invoke(); one removed while it runs is skipped.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Reflect.h"
#include "engine/core/Value.h"

namespace engine {

class UiEventBase {
 public:
  std::vector<BoundCall> persistentCalls;  // bound at scene assembly; RemoveAllListeners keeps them
  size_t GetPersistentEventCount() const { return persistentCalls.size(); }
};

namespace detail {
template <class A>
Value EventValue(const A& a) {
  using T = std::remove_cvref_t<A>;
  if constexpr (std::is_same_v<T, bool>) return Value(a);
  else if constexpr (std::is_integral_v<T>) return Value(int64_t(a));
  else if constexpr (std::is_floating_point_v<T>) return Value(double(a));
  else return Value(std::string(a));
}
}  // namespace detail

template <class... Args>
class UiEvent : public UiEventBase {
 public:
  using Listener = std::function<void(Args...)>;

  // Returns an id for RemoveListener.
  int AddListener(Listener fn) {
    int id = ++lastId_;
    listeners_.push_back({id, std::move(fn)});
    return id;
  }
  void RemoveListener(int id) {
    for (auto& l : listeners_)
      if (l.id == id) l.fn = nullptr;
    Compact();
  }
  // Removes every run-time listener; the assembled calls stay.
  void RemoveAllListeners() {
    for (auto& l : listeners_) l.fn = nullptr;
    Compact();
  }
  size_t listenerCount() const {
    size_t n = 0;
    for (auto& l : listeners_)
      if (l.fn) ++n;
    return n;
  }

  void Invoke(Args... args) {
    ++running_;
    // Copies: a listener may rebind this very event (popups do) while it runs.
    auto calls = persistentCalls;
    for (const auto& c : calls) {
      if constexpr (sizeof...(Args) == 1) {
        c.CallWith(detail::EventValue(args...));
      } else {
        c.Call();
      }
    }
    size_t n = listeners_.size();
    for (size_t i = 0; i < n && i < listeners_.size(); ++i) {
      Listener fn = listeners_[i].fn;  // a copy survives removal during the call
      if (!fn) continue;
      Engine::Guard("UI listener", nullptr, [&] { fn(args...); });
    }
    --running_;
    Compact();
  }

 private:
  struct Entry {
    int id;
    Listener fn;
  };
  void Compact() {
    if (running_ == 0) std::erase_if(listeners_, [](const Entry& e) { return !e.fn; });
  }
  std::vector<Entry> listeners_;
  int lastId_ = 0;
  int running_ = 0;
};

class ButtonClickedEvent : public UiEvent<> {};
class SliderEvent : public UiEvent<float> {};
class ToggleEvent : public UiEvent<bool> {};
class InputFieldEvent : public UiEvent<const std::string&> {};

// Designer value of an event: a list of calls, or one call.
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_base_of_v<UiEventBase, E>>> {
  static void Set(E& f, const Value& v, FieldContext& ctx) {
    if (v.isNull()) {
      f.persistentCalls.clear();
      return;
    }
    if (v.isMap()) {
      BoundCall one;
      FieldCodec<BoundCall>::Set(one, v, ctx);
      f.persistentCalls = {std::move(one)};
      return;
    }
    FieldCodec<std::vector<BoundCall>>::Set(f.persistentCalls, v, ctx);
  }
  // The calls bound in the file; listeners added at run time are not designer data.
  static Value Get(const E& f) { return FieldCodec<std::vector<BoundCall>>::Get(f.persistentCalls); }
};

}  // namespace engine
