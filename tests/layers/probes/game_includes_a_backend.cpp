// probe: game game_shell engine/backend/headless/HeadlessBackend.h
// Game code sees the engine without its backends.
#include "engine/backend/headless/HeadlessBackend.h"
