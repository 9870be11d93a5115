// probe: game game_shell btBulletDynamicsCommon.h
// Bullet stays inside engine/physics.
#include <btBulletDynamicsCommon.h>
