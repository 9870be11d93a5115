/*
 * Keeps handlers in the order they subscribed and calls them in that order when raised.
 * Subscribing returns an id for Unsubscribe, which blanks the handler instead of erasing it, so
 * the entries a running Raise has yet to reach don't shift. Raise skips blanked and dead-owner
 * entries and sweeps them out at its end.
 */
#pragma once
// Typed events. A subscription given an owner ends when the owner dies.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Ref.h"

namespace engine {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;

  int Subscribe(Handler fn) { return Add(nullptr, std::move(fn)); }
  int Subscribe(const Tracked& owner, Handler fn) { return Add(owner.Life(), std::move(fn)); }
  void Unsubscribe(int id) {
    for (auto& s : subs_)
      if (s.id == id) s.fn = nullptr;
  }
  void Clear() { subs_.clear(); }
  size_t Count() const {
    size_t n = 0;
    for (auto& s : subs_)
      if (s.fn && (!s.hasOwner || (s.owner && s.owner->alive))) ++n;
    return n;
  }
  // Handlers added while raising run from the next raise on.
  void Raise(Args... args) {
    auto snapshot = subs_.size();
    // The second test matters when a handler calls Clear and leaves fewer entries than the
    // snapshot counted.
    for (size_t i = 0; i < snapshot && i < subs_.size(); ++i) {
      // A copy, since a handler that subscribes may make the vector reallocate while it runs.
      auto s = subs_[i];
      if (!s.fn || (s.hasOwner && !(s.owner && s.owner->alive))) continue;
      s.fn(args...);
    }
    std::erase_if(subs_, [](const Sub& s) { return !s.fn || (s.hasOwner && !(s.owner && s.owner->alive)); });
  }

 private:
  struct Sub {
    int id;
    bool hasOwner;
    std::shared_ptr<LifeFlag> owner;
    Handler fn;
  };
  int Add(std::shared_ptr<LifeFlag> owner, Handler fn) {
    int id = ++lastId_;
    bool has = owner != nullptr;
    subs_.push_back(Sub{id, has, std::move(owner), std::move(fn)});
    return id;
  }
  std::vector<Sub> subs_;
  int lastId_ = 0;
};

}  // namespace engine
