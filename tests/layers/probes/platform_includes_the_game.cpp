// probe: platform platform_loading game/shell/PopupManager.h
// Platform code stands below the game.
#include "game/shell/PopupManager.h"
