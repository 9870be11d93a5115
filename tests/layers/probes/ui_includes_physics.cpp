// probe: engine/ui engine_ui engine/physics/Physics.h
// The UI stands on the core and the render layer only.
#include "engine/physics/Physics.h"
