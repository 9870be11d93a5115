#pragma once
// Internal to engine/physics: rays against a world's colliders, solved exactly on our shapes with
// Bullet's broadphase choosing the candidates. The world flushes pending changes first.
#include <cstdint>
#include <vector>

#include "engine/physics/BulletWorld.h"
#include "engine/physics/Physics.h"

namespace engine {

// Whether a ray is worth casting: a direction to go and a distance to go it.
bool CastableRay(const Vec3& direction, float maxDistance);

// The closest hit into closest, or every hit nearest first into all (give one of the two).
bool CastRay(btBroadphaseInterface& broadphase, const Vec3& origin, const Vec3& direction, float maxDistance,
             RaycastHit* closest, std::vector<RaycastHit>* all, uint32_t layerMask, QueryTriggers triggers);

}  // namespace engine
