/*
 * Makes the component type known to the engine under a fixed string.
 */
#include "platform/navigator/Register.h"

#include "engine/core/Reflect.h"
#include "platform/navigator/RoadNavigator.h"

namespace platform {
void RegisterNavigatorComponents() { engine::RegisterComponent<RoadNavigator>("RoadNavigator"); }
}  // namespace platform
