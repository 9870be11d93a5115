#pragma once
// State of the vehicle package that lives for one run of the engine: a new engine (a new run in
// the same process, as tests make) starts it from its defaults.
#include <memory>

#include "engine/core/Engine.h"

namespace platform::detail {

template <class T>
T& PerRun() {
  struct Holder {
    T value{};
    std::weak_ptr<int> token;  // expires with the engine whose frame hook holds it
  };
  static Holder holder;
  if (engine::Engine* e = engine::Engine::TryGet(); e && holder.token.expired()) {
    holder.value = T{};
    auto token = std::make_shared<int>(0);
    holder.token = token;
    e->OnFrameEnd([token] {});
  }
  return holder.value;
}

}  // namespace platform::detail
