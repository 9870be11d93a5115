/*
 * Hands the engine four traffic component types, each with a literal name string that does not
 * follow a rename of its C++ class.
 */
#include "platform/traffic/Register.h"

#include "engine/core/Reflect.h"
#include "platform/traffic/TrafficSystem.h"

namespace platform {
void RegisterTrafficComponents() {
  engine::RegisterComponent<TrafficSystem>("TrafficSystem");
  engine::RegisterComponent<TrafficNode>("TrafficNode");
  engine::RegisterComponent<TrafficCar>("TrafficCar");
  engine::RegisterComponent<TrafficCrossing>("TrafficCrossing");
}
}  // namespace platform
