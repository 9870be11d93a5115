#pragma once
// Internal to engine/physics: a physics world's Bullet world and its parts (BulletWorld.h lists
// them), and the order of a step over them.
#include <vector>

#include "engine/physics/BodySync.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/Contacts.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

struct PhysicsWorldImpl {
  explicit PhysicsWorldImpl(PhysicsWorld& owner);
  ~PhysicsWorldImpl();

  void Step(float dt);
  // Leaving during a contact dispatch takes the component apart only when the dispatch ends,
  // so that nothing the dispatch still reads goes away under it.
  void Leave(Rigidbody* b);
  void Leave(Collider* c);
  // A component that left during the dispatch now, before it joins again or is freed.
  void FinishLeaving(Rigidbody* b);
  void FinishLeaving(Collider* c);

  PhysicsWorld& owner;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;
  BodySync sync;  // after the Bullet world: its objects leave that world first
  Contacts contacts;

 private:
  struct Leaver {
    Rigidbody* body;
    Collider* collider;
  };
  std::vector<Leaver> leavers_;  // in the order they left
};

}  // namespace engine
