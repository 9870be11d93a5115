#pragma once
// Components: behaviour attached to an object, called by the engine at fixed points of the frame.
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>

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
  // Alive, enabled and on an active object: what every per-frame call asks. Kept up to date by
  // every change of the three, so the frame reads one byte beside the component's vtable.
  bool isActiveAndEnabled() const { return callable_; }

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
  void AttachTo(Object& o) {
    object_ = &o;
    RefreshCallable();
  }
  void RunAwake();
  void RunStart();
  void RunEnable();
  void RunDisable();
  void RunDestroy();
  const TypeInfo* typeInfo() const { return typeInfo_; }
  void SetTypeInfo(const TypeInfo* t) { typeInfo_ = t; }
  void MarkDead() {
    Tracked::MarkDead();
    callable_ = false;
  }
  void RefreshCallable();  // after a change of alive, enabled or the object's active state
  // Which per-frame callbacks the component's class overrides (kCalls... bits), and its place
  // in its scene's creation order; both set when it joins a scene.
  uint8_t callbacks() const { return callbacks_; }
  void SetCallbacks(uint8_t bits) { callbacks_ = bits; }
  uint64_t order() const { return order_; }
  void SetOrder(uint64_t o) { order_ = o; }
  bool enlisted() const { return enlisted_; }
  void SetEnlisted(bool on) { enlisted_ = on; }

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

  // The frame's hot state first, in the padding after Tracked's alive flag.
  bool callable_ = false;
  bool started_ = false;
  uint8_t callbacks_ = 0xff;  // unknown until the component joins a scene
  bool enabled_ = true;
  bool awoken_ = false;
  bool enabledCalled_ = false;  // OnEnable delivered and OnDisable not yet
  bool enlisted_ = false;       // in its scene's call lists
  Object* object_ = nullptr;
  uint64_t order_ = 0;
  const TypeInfo* typeInfo_ = nullptr;
};

// Per-frame callbacks a class can override. A scene keeps one call list per callback holding
// only the components whose class overrides it; OnStart marks those that need their start call
// even when they override no per-frame callback.
enum : uint8_t {
  kCallsPhysicsStep = 1 << 0,
  kCallsFrame = 1 << 1,
  kCallsLateFrame = 1 << 2,
  kCallsGui = 1 << 3,
  kCallsStart = 1 << 4,
  kCallsBecameVisible = 1 << 5,  // no call list: the render index asks it of a static renderer's object
  kCallsAll = 0x3f,
};

namespace detail {
// True when T or a class between it and Component declares the callback (private or not).
#define DRIVE_OVERRIDES(T, Fn)                                                           \
  [] {                                                                                   \
    if constexpr (requires { &T::Fn; })                                                  \
      return !std::is_same_v<decltype(&T::Fn), decltype(&Component::Fn)>;                \
    else                                                                                 \
      return true; /* not reachable from here: redeclared non-public below Component */ \
  }()
template <class T>
constexpr uint8_t CallbackBits() {
  static_assert(std::is_base_of_v<Component, T>);
  return uint8_t((DRIVE_OVERRIDES(T, OnPhysicsStep) ? kCallsPhysicsStep : 0) | (DRIVE_OVERRIDES(T, OnFrame) ? kCallsFrame : 0) |
                 (DRIVE_OVERRIDES(T, OnLateFrame) ? kCallsLateFrame : 0) | (DRIVE_OVERRIDES(T, OnGui) ? kCallsGui : 0) |
                 (DRIVE_OVERRIDES(T, OnStart) ? kCallsStart : 0) | (DRIVE_OVERRIDES(T, OnBecameVisible) ? kCallsBecameVisible : 0));
}
#undef DRIVE_OVERRIDES
}  // namespace detail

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
