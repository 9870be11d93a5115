#pragma once
// Timed sequences as C++20 coroutines:
//   Sequence Blink() { for (;;) { Toggle(); co_await WaitSeconds(0.5f); } }
//   StartSequence(Blink());
// A sequence may co_await another Sequence, which runs to its end before the caller goes on.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class AsyncOperation;

class Sequence {
 public:
  struct promise_type {
    std::exception_ptr error;
    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  explicit Sequence(Handle h) : h_(h) {}
  Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  ~Sequence() {
    if (h_) h_.destroy();
  }
  Handle Release() { return std::exchange(h_, {}); }

  // Awaiting a sequence from another runs it as a nested step.
  bool await_ready() const noexcept { return !h_; }
  void await_suspend(std::coroutine_handle<>);
  void await_resume() {}

 private:
  Handle h_;
};

// What a suspended sequence waits for.
struct WaitCondition {
  enum class Kind { Frame, GameTime, RealTime, Predicate } kind = Kind::Frame;
  double until = 0;                 // GameTime / RealTime: resume at or after this clock value
  std::function<bool()> predicate;  // Predicate: resume once it returns true
};

struct WaitAwaiter {
  WaitCondition condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<>);
  void await_resume() const noexcept {}
};

WaitAwaiter NextFrame();
WaitAwaiter WaitSeconds(float seconds);      // scaled game time: stands still at time scale 0
WaitAwaiter WaitRealSeconds(float seconds);  // real time, whatever the time scale
WaitAwaiter WaitUntil(std::function<bool()> condition);
WaitAwaiter WaitWhile(std::function<bool()> condition);
WaitAwaiter WaitFor(std::shared_ptr<AsyncOperation> operation);  // until it reports done

}  // namespace engine
