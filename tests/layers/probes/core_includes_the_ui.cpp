// probe: engine/core engine_core engine/ui/Gui.h
// The core includes nothing above it.
#include "engine/ui/Gui.h"
