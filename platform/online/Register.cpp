/*
 * Makes NetworkObject known to the engine by name when RegisterOnlineComponents is called.
 */
#include "platform/online/Register.h"

#include "engine/core/Reflect.h"
#include "platform/online/NetworkObject.h"

namespace platform {
void RegisterOnlineComponents() { engine::RegisterComponent<NetworkObject>("NetworkObject"); }
}  // namespace platform
