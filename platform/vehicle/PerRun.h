#pragma once
// State of the vehicle package that lives for one run: an engine service, made on first use
// and gone with its engine, so a new engine (a new run in the same process, as tests make)
// starts it from its defaults.
#include "engine/core/Engine.h"

namespace platform::detail {

template <class T>
T& PerRun() {
  return engine::Engine::Get().Service<T>();
}

}  // namespace platform::detail
