/*
 * Drives a component's lifecycle and passes its timed work to the engine's scheduler. Flags record
 * which callbacks were delivered, so repeated Run calls do nothing and OnDisable only follows an
 * OnEnable. User callbacks run through Engine::Guard, which logs what they throw.
 */
#include "engine/core/Component.h"

#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/core/Scheduler.h"

namespace engine {

Transform& Component::transform() const { return object_->transform(); }
const std::string& Component::name() const { return object_->name(); }

// Caches the combined answer, so it must run again after a change to any of its inputs.
void Component::RefreshCallable() { callable_ = IsAlive() && enabled_ && object_ && object_->activeInHierarchy(); }

std::string Component::TypeName() const {
  if (typeInfo_) return typeInfo_->name;
  return typeid(*this).name();
}

void Component::SetEnabled(bool on) {
  if (enabled_ == on || !IsAlive()) return;
  enabled_ = on;
  RefreshCallable();
  object_->scene().NoteHierarchyChange();
  // On an inactive object only the flag changes; no callback runs now.
  if (!object_->activeInHierarchy()) return;
  if (on) {
    // A component that was disabled until now may not have been awoken yet.
    if (!awoken_) RunAwake();
    RunEnable();
  } else {
    RunDisable();
  }
}

void Component::RunAwake() {
  if (awoken_) return;
  // Set before the callback, so a nested call from OnAwake returns at the check above.
  awoken_ = true;
  object_->scene().Enlist(this);  // from now on in the call lists of what its class overrides
  Engine::Guard("OnAwake", this, [this] { OnAwake(); });
}
void Component::RunEnable() {
  if (enabledCalled_ || !IsAlive()) return;
  enabledCalled_ = true;
  Engine::Guard("OnEnable", this, [this] { OnEnable(); });
}
void Component::RunDisable() {
  if (!enabledCalled_) return;
  enabledCalled_ = false;
  Engine::Guard("OnDisable", this, [this] { OnDisable(); });
}
void Component::RunStart() {
  if (started_) return;
  started_ = true;
  // The component counts as started even when its class has no OnStart; the bit just spares an
  // empty guarded call.
  if (callbacks_ & kCallsStart) Engine::Guard("OnStart", this, [this] { OnStart(); });
}
void Component::RunDestroy() {
  // A component that never got OnAwake gets no OnDestroy either.
  if (!awoken_) return;
  Engine::Guard("OnDestroy", this, [this] { OnDestroy(); });
}

void Component::StartSequence(Sequence sequence) {
  if (!IsAlive()) return;
  Engine::Get().scheduler().Start(this, std::move(sequence));
}
void Component::StopAllSequences() {
  if (auto* e = Engine::TryGet()) e->scheduler().StopAll(this);
}

void Component::AddInvoke(std::string key, std::function<void()> fn, float delay, float repeat) {
  if (!IsAlive()) return;
  Engine::Get().scheduler().AddInvoke(this, std::move(key), std::move(fn), delay, repeat);
}
bool Component::HasInvoke(const std::string& key) const {
  auto* e = Engine::TryGet();
  return e && e->scheduler().HasInvoke(this, &key);
}
bool Component::IsInvoking() const {
  auto* e = Engine::TryGet();
  // A null key asks about any pending call of this component, where the overload for one operation
  // passes its key.
  return e && e->scheduler().HasInvoke(this, nullptr);
}
void Component::RemoveInvoke(const std::string& key) {
  if (auto* e = Engine::TryGet()) e->scheduler().RemoveInvokes(this, &key);
}
void Component::CancelInvoke() {
  if (auto* e = Engine::TryGet()) e->scheduler().RemoveInvokes(this, nullptr);
}

}  // namespace engine
