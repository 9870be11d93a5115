#pragma once
// Scene queries on the active scene's physics world.
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Collider;
class Rigidbody;
class Object;
class Transform;
class PhysicsWorld;

struct RaycastHit {
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};
  float distance = 0;
  Collider* collider = nullptr;
  Rigidbody* rigidbody() const;  // the hit collider's body, null when static
  Object* object() const;        // the hit collider's object
  Transform* transform() const;
};

// Whether queries see trigger colliders.
enum class QueryTriggers { Ignore, Collide };

class Physics {
 public:
  static constexpr uint32_t kAllLayers = 0xffffffffu;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // The closest collider hit by the ray within maxDistance, among colliders whose layer is in
  // layerMask. A zero direction hits nothing.
  static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                      uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::Ignore);
  static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                      uint32_t layerMask = kAllLayers);
  // Every collider the ray passes, nearest first.
  static std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance = kInfinity,
                                            uint32_t layerMask = kAllLayers,
                                            QueryTriggers triggers = QueryTriggers::Ignore);
  // The segment from start to end.
  static bool Linecast(const Vec3& start, const Vec3& end, RaycastHit& hit, uint32_t layerMask = kAllLayers);

  static Vec3 gravity();
  static void SetGravity(const Vec3& g);

  // The active scene's world, or null when it has none yet.
  static PhysicsWorld* ActiveWorld();
};

}  // namespace engine
