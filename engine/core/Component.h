#pragma once
// Components: behaviour attached to an object, called by the engine at fixed points of the frame.
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Sequence.h"

namespace engine {

class Object;
class Transform;
struct TypeInfo;

class Component : public Tracked {
 public:
  Component() = default;
  ~Component() override = default;

  Object& object() const { return *object_; }
  Transform& transform() const;
  const std::string& name() const;  // the object's name

  bool enabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool isActiveAndEnabled() const;

  // Registered type name (the name scene files use), or the C++ type name when unregistered.
  std::string TypeName() const;

  template <class T>
  T* GetComponent() const;

  // Lifecycle calls. A disabled component or an inactive object gets none but OnDestroy.
  virtual void OnAwake() {}
  virtual void OnEnable() {}
  virtual void OnStart() {}
  virtual void OnFrame() {}
  virtual void OnLateFrame() {}
  virtual void OnPhysicsStep() {}
  virtual void OnGui() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnBecameVisible() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Timed sequences owned by this component: started at once, run until their first wait,
  // resumed by the engine, and ended silently when the component is destroyed.
  void StartSequence(Sequence sequence);
  void StopAllSequences();

  // Delayed and repeating calls of the component's own operations, in seconds of game time.
  // A delay of 0 runs on a following frame. Dropped when the component is gone.
  template <class C>
  void Invoke(void (C::*op)(), float delaySeconds);
  template <class C>
  void InvokeRepeating(void (C::*op)(), float delaySeconds, float repeatSeconds);
  template <class C>
  bool IsInvoking(void (C::*op)()) const;
  template <class C>
  void CancelInvoke(void (C::*op)());
  void CancelInvoke();  // all of this component's
  bool IsInvoking() const;

  // Internal lifecycle state, kept by the engine.
  bool awoken() const { return awoken_; }
  bool started() const { return started_; }
  void AttachTo(Object& o) { object_ = &o; }
  void RunAwake();
  void RunStart();
  void RunEnable();
  void RunDisable();
  void RunDestroy();
  const TypeInfo* typeInfo() const { return typeInfo_; }
  void SetTypeInfo(const TypeInfo* t) { typeInfo_ = t; }
  bool destroyRequested() const { return !IsAlive(); }
  void MarkDestroyed() { MarkDead(); }

 private:
  void AddInvoke(std::string key, std::function<void()> fn, float delay, float repeat);
  bool HasInvoke(const std::string& key) const;
  void RemoveInvoke(const std::string& key);
  template <class C>
  static std::string InvokeKey(void (C::*op)()) {
    std::string k(sizeof(op), '\0');
    std::memcpy(k.data(), &op, sizeof(op));
    return k;
  }

  Object* object_ = nullptr;
  const TypeInfo* typeInfo_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable delivered and OnDisable not yet
};

template <class C>
void Component::Invoke(void (C::*op)(), float delaySeconds) {
  C* self = static_cast<C*>(this);
  AddInvoke(InvokeKey(op), [self, op] { (self->*op)(); }, delaySeconds, -1);
}
template <class C>
void Component::InvokeRepeating(void (C::*op)(), float delaySeconds, float repeatSeconds) {
  C* self = static_cast<C*>(this);
  AddInvoke(InvokeKey(op), [self, op] { (self->*op)(); }, delaySeconds, repeatSeconds);
}
template <class C>
bool Component::IsInvoking(void (C::*op)()) const { return HasInvoke(InvokeKey(op)); }
template <class C>
void Component::CancelInvoke(void (C::*op)()) { RemoveInvoke(InvokeKey(op)); }

}  // namespace engine

#include "engine/core/Object.h"

namespace engine {
template <class T>
T* Component::GetComponent() const {
  return object_->GetComponent<T>();
}
}  // namespace engine
