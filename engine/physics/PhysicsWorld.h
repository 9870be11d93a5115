#pragma once
// One Bullet world per scene, added by the first physics component that wakes. Each fixed step it
// builds what changed, takes poses set from outside, runs the wheels, steps Bullet by exactly the
// step, writes moved bodies back to their transforms, then reports trigger enter / stay / exit
// and collision stay to contact listeners.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/physics/Physics.h"

namespace engine {

class Collider;
class Rigidbody;
struct PhysicsWorldImpl;

class PhysicsWorld : public SceneSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;

  void PhysicsStep(float dt) override;

  Vec3 gravity() const;
  void SetGravity(const Vec3& g);

  bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
               uint32_t layerMask = Physics::kAllLayers, QueryTriggers triggers = QueryTriggers::Ignore);
  std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                     uint32_t layerMask = Physics::kAllLayers,
                                     QueryTriggers triggers = QueryTriggers::Ignore);

  // Applies pending changes (new components, changed fields, poses set from outside) now;
  // queries and body operations call it, so callers rarely need to.
  void Flush();

  // What the world holds, for diagnostics and tests.
  size_t bodyCount() const;
  size_t colliderCount() const;
  size_t triggerPairCount() const;

  // Internal: physics components join and leave. Leaving during a contact dispatch completes
  // when the dispatch ends; Release (from a component's destructor) completes it at once.
  void Add(Rigidbody* b);
  void Remove(Rigidbody* b);
  void Add(Collider* c);
  void Remove(Collider* c);
  void Release(Rigidbody* b);
  void Release(Collider* c);
  PhysicsWorldImpl& impl() { return *impl_; }

 private:
  std::unique_ptr<PhysicsWorldImpl> impl_;
};

}  // namespace engine
