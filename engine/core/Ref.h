#pragma once
// Handles that can die: every cached pointer to an object or component is a Ref, which reads as
// missing the moment its target is destroyed, even before the memory is freed at frame end.
#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace engine {

struct LifeFlag {
  bool alive = true;
};

// Base of everything a Ref can point to. "Alive" is the one word for it: alive from
// construction until destroyed, then never again. The flag lives inside the object, where the
// frame reads it; the shared flag that Refs and owner-bound subscriptions hold is made on the
// first request, so what nobody refers to costs no extra allocation. Objects and components
// come from the slot pools (engine/core/Pool.h).
class Tracked {
 public:
  Tracked() = default;
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  virtual ~Tracked() {
    if (life_) life_->alive = false;
  }
  bool IsAlive() const { return alive_; }
  const std::shared_ptr<LifeFlag>& Life() const {
    if (!life_) life_ = std::make_shared<LifeFlag>(LifeFlag{alive_});
    return life_;
  }

  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;
  // Over-aligned types bypass the pools.
  static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
  static void operator delete(void* p, std::size_t, std::align_val_t align) noexcept { ::operator delete(p, align); }

 protected:
  void MarkDead() {
    alive_ = false;
    if (life_) life_->alive = false;
  }

 private:
  mutable std::shared_ptr<LifeFlag> life_;
  bool alive_ = true;  // last, so a derived class's first flags share its padding
};

// Thrown when a dead or empty Ref is dereferenced; the engine catches it around every
// lifecycle call and logs it, so one broken component does not stop the frame.
class MissingReference : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : ptr_(p), life_(p ? static_cast<const Tracked*>(p)->Life() : nullptr) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : Ref(o.Get()) {}

  T* Get() const { return (life_ && life_->alive) ? ptr_ : nullptr; }
  T* operator->() const {
    T* p = Get();
    if (!p) throw MissingReference(life_ ? "reference to a destroyed object" : "reference not set");
    return p;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& o) const { return Get() == o.Get(); }
  bool operator==(const T* p) const { return Get() == p; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }
  // True when the Ref was set once and its target has since died.
  bool WasDestroyed() const { return life_ && !life_->alive; }
  void Reset() { ptr_ = nullptr; life_.reset(); }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<LifeFlag> life_;
};

}  // namespace engine
