/*
 * Static entry points that find the active scene's PhysicsWorld on each call and forward to it.
 * Without an engine or a world, queries report nothing, while SetGravity creates the world it
 * needs.
 */
#include "engine/physics/Physics.h"

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
Object* RaycastHit::object() const { return collider ? &collider->object() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->object().transform() : nullptr; }

PhysicsWorld* Physics::ActiveWorld() {
  Engine* e = Engine::TryGet();
  return e ? e->activeScene().GetSystem<PhysicsWorld>() : nullptr;
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                      uint32_t layerMask, QueryTriggers triggers) {
  // Without a world this is false and hit is left untouched.
  PhysicsWorld* w = ActiveWorld();
  return w && w->Raycast(origin, direction, maxDistance, hit, layerMask, triggers);
}

bool Physics::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask) {
  RaycastHit hit;
  return Raycast(origin, direction, maxDistance, hit, layerMask);
}

std::vector<RaycastHit> Physics::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                            uint32_t layerMask, QueryTriggers triggers) {
  PhysicsWorld* w = ActiveWorld();
  if (!w) return {};
  return w->RaycastAll(origin, direction, maxDistance, layerMask, triggers);
}

bool Physics::Linecast(const Vec3& start, const Vec3& end, RaycastHit& hit, uint32_t layerMask) {
  // The direction is not normalised, so the length goes in separately as the maximum distance.
  // Equal start and end give a zero direction, which hits nothing.
  return Raycast(start, end - start, glm::length(end - start), hit, layerMask);
}

Vec3 Physics::gravity() {
  PhysicsWorld* w = ActiveWorld();
  // The same value a new world starts with, so the answer does not change when one is created.
  return w ? w->gravity() : Vec3(0, -9.81f, 0);
}

void Physics::SetGravity(const Vec3& g) {
  Engine* e = Engine::TryGet();
  if (!e) return;
  // Adds the world if need be, otherwise the setting would be lost.
  e->activeScene().GetOrAddSystem<PhysicsWorld>()->SetGravity(g);
}

}  // namespace engine
