/*
 * Looks up the run's random source among the current engine's services.
 */
#include "engine/core/RunRandom.h"

#include "engine/core/Engine.h"

namespace engine {

RunRandom& RunRandom::Current() { return Engine::Get().Service<RunRandom>(); }

}  // namespace engine
