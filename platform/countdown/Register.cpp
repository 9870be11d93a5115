/*
 * Binds the type name "CountdownTimer" to its component class in the engine's registry.
 */
#include "platform/countdown/Register.h"

#include "engine/core/Reflect.h"
#include "platform/countdown/CountdownTimer.h"

namespace platform {
void RegisterCountdownComponents() { engine::RegisterComponent<CountdownTimer>("CountdownTimer"); }
}  // namespace platform
