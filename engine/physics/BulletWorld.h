#pragma once
// Internal to engine/physics: what the parts of a physics world share. Nothing outside this
// folder includes it. The parts:
//   BodySync     components joining and leaving; Bullet shapes, bodies and objects built from
//                them; poses taken in before a step and written out after it
//   Contacts     trigger pairs and touching pairs after a step, and the calls to listeners
//   WheelCollider.cpp   the suspension and tyre model
//   Queries      rays
//   PhysicsWorld the step, in order, over the parts
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

class WheelCollider;

inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

// What a Bullet collision object's user pointer holds, told apart by its user index.
enum ObjectKind : int { kColliderObject = 1, kBodyObject = 2, kCharacterObject = 3 };

// Broadphase groups: who may pair with whom before any shape test.
namespace group {
constexpr int Dynamic = btBroadphaseProxy::DefaultFilter;
constexpr int Static = btBroadphaseProxy::StaticFilter;
constexpr int Kinematic = btBroadphaseProxy::KinematicFilter;
constexpr int Sensor = btBroadphaseProxy::SensorTrigger;
constexpr int Character = btBroadphaseProxy::CharacterFilter;
}  // namespace group

// The axes a body's constraints leave free, as Bullet's factors.
inline btVector3 LinearFactor(RigidbodyConstraints c) {
  return btVector3(HasFlag(c, RigidbodyConstraints::FreezePositionX) ? 0 : 1,
                   HasFlag(c, RigidbodyConstraints::FreezePositionY) ? 0 : 1,
                   HasFlag(c, RigidbodyConstraints::FreezePositionZ) ? 0 : 1);
}
inline btVector3 AngularFactor(RigidbodyConstraints c) {
  return btVector3(HasFlag(c, RigidbodyConstraints::FreezeRotationX) ? 0 : 1,
                   HasFlag(c, RigidbodyConstraints::FreezeRotationY) ? 0 : 1,
                   HasFlag(c, RigidbodyConstraints::FreezeRotationZ) ? 0 : 1);
}

// Bullet objects are owned by the state of the component they stand for, and leave the Bullet
// world they are in when freed.
struct LeaveWorld {
  btCollisionWorld* world = nullptr;
  void operator()(btCollisionObject* o) const {
    if (world && o->getBroadphaseHandle()) world->removeCollisionObject(o);  // bodies too
    delete o;
  }
};
using ObjectPtr = std::unique_ptr<btCollisionObject, LeaveWorld>;
using BodyPtr = std::unique_ptr<btRigidBody, LeaveWorld>;
using ShapePtr = std::unique_ptr<btCollisionShape>;

// Builds the Bullet shape for a collider's description at a world scale; null for kinds without one.
ShapePtr MakeShape(const ShapeDesc& desc, const Vec3& scale);
// Volume of the shape made from a description (for the centre of mass).
float ShapeVolume(const ShapeDesc& desc, const Vec3& scale);

// A collider's side of the world. BodySync writes it; the other parts read it.
struct ColliderState {
  PhysicsWorld* world = nullptr;
  bool registered = false;  // in the world: seen by contacts and queries
  bool leaving = false;     // left during a contact dispatch; taken apart when the dispatch ends
  bool dirty = true;        // its shape and object are built again at the next flush
  bool queued = false;      // on the world's list of dirty colliders
  bool loose = false;       // has an object of its own whose pose follows its transform
  bool wheel = false;       // its kind, noted when it joins, so that the step asks no cast
  bool character = false;
  uint32_t id = 0;          // new at every registration; orders and validates pairs
  Rigidbody* body = nullptr;  // the body this collider is part of
  ShapePtr shape;
  ObjectPtr object;           // static, trigger or character object (freed before the shape)
  Vec3 builtScale{1, 1, 1};
  uint64_t seenChange = ~0ull;   // the object's transform change count last mirrored
  Vec3 bodyLocalPos{0, 0, 0};    // pose in the body's centre-of-mass frame
  Quat bodyLocalRot{1, 0, 0, 0};
};

// A body's side of the world, with what the body keeps while it has no Bullet body.
struct BodyState {
  PhysicsWorld* world = nullptr;
  bool registered = false;
  bool leaving = false;
  bool dirty = true;          // the Bullet body is built again at the next flush
  bool settingsDirty = true;  // mass, drag, gravity or constraints to hand to Bullet
  bool queued = false;        // on the world's list of dirty bodies
  BodyPtr body;
  ShapePtr compound;          // when the body needs a shape of its own
  std::vector<Collider*> colliders;  // every collider attached, triggers included
  std::vector<Collider*> parts;      // compound child index -> collider
  std::vector<WheelCollider*> wheels;
  int groundedWheels = 0;

  Vec3 com{0, 0, 0};
  bool comSet = false;

  // Kept while the Bullet body does not exist, and carried across rebuilds.
  Vec3 velocity{0, 0, 0}, angularVelocity{0, 0, 0};
  Vec3 pendingForce{0, 0, 0}, pendingTorque{0, 0, 0};
  bool sleeping = false;

  // What the Bullet body was given, so that a changed setting touches only what differs.
  float builtMass = -1, builtDrag = -1, builtAngularDrag = -1, builtDt = 0;
  bool builtGravity = true, builtKinematic = false;
  RigidbodyConstraints builtConstraints = RigidbodyConstraints::None;
  uint64_t seenChange = ~0ull;

  bool hasMovePosition = false, hasMoveRotation = false;
  bool moving = false;  // on the world's list of kinematic moves
  Vec3 movePosition{0, 0, 0};
  Quat moveRotation{1, 0, 0, 0};
};

inline ColliderState& StateOf(const Collider& c) { return c.physicsState(); }
inline BodyState& StateOf(const Rigidbody& b) { return b.physicsState(); }

// Whether a collider is in the given world under the id a pair remembered.
inline bool Live(const Collider* c, uint32_t id, const PhysicsWorld* w) {
  const ColliderState& s = StateOf(*c);
  return s.registered && s.id == id && s.world == w;
}

// What a wheel needs of its world for one step.
struct WheelStep {
  btBroadphaseInterface& broadphase;
  btVector3 gravity;
  float gravityLength;
  float dt;
};

// The collider behind a Bullet object and, for a body, its child shape; null when none.
Collider* ColliderOf(const btCollisionObject* obj, int childIndex);

bool IsCharacter(const Collider* c);

}  // namespace engine
