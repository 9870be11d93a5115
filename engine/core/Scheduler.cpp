/*
 * Drives coroutine sequences and delayed calls on behalf of components. Start runs a sequence up
 * to its first wait; Tick then resumes it through Run once Due says the wait is over. Stopping and
 * cancelling only set flags, and Tick removes flagged entries after its loops, so the lists keep
 * their order and positions while scripts run.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"

namespace engine {
namespace {
thread_local Scheduler::Runner* g_current = nullptr;

void DestroyStack(Scheduler::Runner& r) {
  for (auto h : r.stack) h.destroy();
  r.stack.clear();
}
}  // namespace

Scheduler::~Scheduler() { Clear(); }

Scheduler::Runner* Scheduler::current() { return g_current; }

void Scheduler::Clear() {
  for (auto& r : runners_) DestroyStack(*r);
  runners_.clear();
  invokes_.clear();
}

void Scheduler::Start(Component* owner, Sequence s) {
  auto h = s.Release();
  if (!h) return;
  auto r = std::make_unique<Runner>();
  r->owner = owner;
  r->ownerPtr = owner;
  r->stack.push_back(h);
  // The Runner lives on the heap, so raw stays valid if the first step starts more sequences and
  // runners_ reallocates.
  Runner* raw = r.get();
  runners_.push_back(std::move(r));
  Run(*raw);  // runs at once until its first wait
}

// Only marks, since the caller may be one of these sequences and a running coroutine must not be
// destroyed.
void Scheduler::StopAll(const Component* owner) {
  for (auto& r : runners_)
    if (r->ownerPtr == owner) r->stopped = true;
}

// With A waiting on a nested B the stack is [A, B]: B runs first, and when it finishes A resumes
// in the same call. The previous runner is restored because a step may call Start, which enters
// Run again.
void Scheduler::Run(Runner& r) {
  Runner* prev = g_current;
  g_current = &r;
  while (!r.stack.empty() && !r.stopped) {
    r.pushed = false;
    auto h = r.stack.back();
    h.resume();
    if (h.done()) {
      // Copied out first, as the promise dies with the coroutine frame.
      std::exception_ptr err = h.promise().error;
      h.destroy();
      r.stack.pop_back();
      if (err) {
        // A failed step ends the whole sequence, its callers included.
        Engine::Guard("Sequence", r.owner.Get(), [&] { std::rethrow_exception(err); });
        DestroyStack(r);
      }
      continue;  // the caller of a nested sequence goes on at once
    }
    if (r.pushed) continue;  // a nested sequence was pushed: start it now
    break;                   // suspended on a wait
  }
  g_current = prev;
}

bool Scheduler::Due(const Runner& r, const Clock& clock) const {
  switch (r.wait.kind) {
    case WaitCondition::Kind::Frame: return clock.frameCount > r.suspendedFrame;
    case WaitCondition::Kind::GameTime: return clock.time >= r.wait.until;
    case WaitCondition::Kind::RealTime: return clock.realTime >= r.wait.until;
    case WaitCondition::Kind::Predicate:
      return clock.frameCount > r.suspendedFrame && (!r.wait.predicate || r.wait.predicate());
  }
  return true;
}

void Scheduler::Tick(const Clock& clock) {
  size_t n = runners_.size();
  for (size_t i = 0; i < n && i < runners_.size(); ++i) {
    Runner& r = *runners_[i];
    if (r.stopped || r.stack.empty() || !r.owner) continue;
    // Stays false if the predicate throws, so the sequence is not resumed.
    bool due = false;
    Engine::Guard("sequence wait", r.owner.Get(), [&] { due = Due(r, clock); });
    if (due) Run(r);
  }
  for (auto& r : runners_)
    if (r->stopped || !r->owner) DestroyStack(*r);
  std::erase_if(runners_, [](const std::unique_ptr<Runner>& r) { return r->stack.empty(); });

  size_t m = invokes_.size();
  for (size_t i = 0; i < m && i < invokes_.size(); ++i) {
    Invocation& inv = invokes_[i];
    if (inv.cancelled || !inv.owner) {
      inv.cancelled = true;
      continue;
    }
    if (clock.frameCount <= inv.createdFrame || clock.time < inv.due) continue;
    // Copied, and inv updated before the call, because the call may add invocations and reallocate
    // invokes_. Adding repeat to due avoids drift: due 2.0 with repeat 0.5, run at 2.1, is next
    // due at 2.5.
    auto fn = inv.fn;
    Component* owner = inv.owner.Get();
    if (inv.repeat > 0)
      inv.due += inv.repeat;
    else
      inv.cancelled = true;
    Engine::Guard("delayed call", owner, fn);
  }
  std::erase_if(invokes_, [](const Invocation& v) { return v.cancelled; });
}

// A negative delay counts as 0, and even then the call waits for a later frame. A repeat of 0 or
// less means once.
void Scheduler::AddInvoke(Component* owner, std::string key, std::function<void()> fn, float delay, float repeat) {
  Invocation inv{Ref<Component>(owner), owner, std::move(key), std::move(fn), Time::time() + std::max(0.0f, delay), repeat,
                 Time::frameCount()};
  invokes_.push_back(std::move(inv));
}

bool Scheduler::HasInvoke(const Component* owner, const std::string* key) const {
  for (auto& v : invokes_)
    if (!v.cancelled && v.ownerPtr == owner && v.owner && (!key || v.key == *key)) return true;
  return false;
}

void Scheduler::RemoveInvokes(const Component* owner, const std::string* key) {
  for (auto& v : invokes_)
    if (v.ownerPtr == owner && (!key || v.key == *key)) v.cancelled = true;
}

}  // namespace engine
