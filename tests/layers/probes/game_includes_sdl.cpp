// probe: game game_shell SDL.h
// The game does not link SDL, so its headers are not there.
#include <SDL.h>
