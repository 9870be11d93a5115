/*
 * Connects co_await to the scheduler: each await_suspend leaves its request on the current Runner,
 * either a nested sequence on its stack or a condition to wait for. The Wait functions only build
 * those conditions.
 */
#include "engine/core/Sequence.h"

#include "engine/core/Engine.h"
#include "engine/core/Scheduler.h"
#include "engine/core/SceneManager.h"

namespace engine {

// Release passes ownership of the coroutine to the runner's stack; otherwise this object's
// destructor would destroy it too.
void Sequence::await_suspend(std::coroutine_handle<>) {
  Scheduler::Runner* r = Scheduler::current();
  if (!r) return;
  r->stack.push_back(Release());
  r->pushed = true;
}

void WaitAwaiter::await_suspend(std::coroutine_handle<>) {
  Scheduler::Runner* r = Scheduler::current();
  if (!r) return;
  r->wait = std::move(condition);
  r->suspendedFrame = Time::frameCount();
}

WaitAwaiter NextFrame() { return {WaitCondition{WaitCondition::Kind::Frame, 0, nullptr}}; }

WaitAwaiter WaitSeconds(float s) {
  // A wait of zero or less still gives up one frame.
  if (s <= 0) return NextFrame();
  return {WaitCondition{WaitCondition::Kind::GameTime, Time::time() + s, nullptr}};
}

WaitAwaiter WaitRealSeconds(float s) {
  if (s <= 0) return NextFrame();
  return {WaitCondition{WaitCondition::Kind::RealTime, Time::realtimeSinceStartup() + s, nullptr}};
}

WaitAwaiter WaitUntil(std::function<bool()> c) {
  return {WaitCondition{WaitCondition::Kind::Predicate, 0, std::move(c)}};
}

WaitAwaiter WaitWhile(std::function<bool()> c) {
  return WaitUntil([c = std::move(c)] { return !c(); });
}

WaitAwaiter WaitFor(std::shared_ptr<AsyncOperation> op) {
  // A null operation counts as done.
  return WaitUntil([op = std::move(op)] { return !op || op->isDone(); });
}

}  // namespace engine
