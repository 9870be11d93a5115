#pragma once
// Internal to engine/physics: the Bullet side of a PhysicsWorld. Nothing outside this folder
// includes it.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <vector>

#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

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

// Builds the Bullet shape for a collider's description at a world scale; null for kinds without one.
btCollisionShape* MakeShape(const ShapeDesc& desc, const Vec3& scale);
// Volume of the shape made from a description (for the centre of mass).
float ShapeVolume(const ShapeDesc& desc, const Vec3& scale);

struct PhysicsWorldImpl {
  explicit PhysicsWorldImpl(PhysicsWorld& owner);
  ~PhysicsWorldImpl();

  PhysicsWorld& owner;
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world;

  std::vector<Rigidbody*> bodies;
  std::vector<Collider*> colliders;
  std::vector<WheelCollider*> wheels;
  uint32_t nextId = 1;
  bool structureDirty = true;
  float stepDt = 0.02f;

  struct TriggerPair {
    uint64_t key;
    Collider* trigger;
    Collider* other;
    uint32_t triggerId, otherId;
  };
  enum class EventKind : uint8_t { Enter, Stay, Exit };
  struct TriggerEvent {
    EventKind kind;
    TriggerPair pair;
  };
  struct ContactRecord {
    uint64_t key;
    Collider* a;
    Collider* b;
    uint32_t aId, bId;
    ContactPoint point;  // as seen from a
    float impulse;
  };
  std::vector<TriggerPair> pairs;     // inside each other after the last step
  std::vector<TriggerPair> pairsNow;  // scratch while collecting
  std::vector<TriggerEvent> events;
  size_t eventCursor = 0;
  bool dispatching = false;
  std::vector<ContactRecord> records;
  std::vector<ContactPoint> contactsA, contactsB;

  // Membership.
  Rigidbody* NearestBody(const Collider* c, const Rigidbody* exclude = nullptr) const;
  void AddBody(Rigidbody* b);
  void RemoveBody(Rigidbody* b);
  void AddCollider(Collider* c);
  void RemoveCollider(Collider* c);
  void Attach(Rigidbody* b, Collider* c);
  void Detach(Rigidbody* b, Collider* c);

  // Building the Bullet side.
  void Flush();
  void DetectChanges();
  void Rebuild();
  void SyncPoses();
  void MoveOwnObject(Collider* c);
  void BuildBody(Rigidbody* b);
  void TearDown(Rigidbody* b);
  void BuildOwnObject(Collider* c);
  void DestroyOwnObject(Collider* c);
  void PlaceAttached(Rigidbody* b);
  void ApplyBodySettings(Rigidbody* b);
  void WakeAround(const btCollisionObject* obj);
  btTransform ColliderWorldTransform(const Collider* c) const;

  // The step.
  void Step(float dt);
  void UpdateWheels(float dt);
  void WriteBack();
  void CollectContacts();
  void DispatchTriggers();
  void DispatchCollisions();
  void DeliverTrigger(EventKind kind, Collider* trigger, Collider* other);
  void ExitPairsOf(Collider* c);
  bool Valid(const Collider* c, uint32_t id) const { return c->registered_ && c->id_ == id && c->world_ == &owner; }

  // Queries.
  Collider* Resolve(const btCollisionObject* obj, int childIndex) const;
  bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit* closest,
               std::vector<RaycastHit>* all, uint32_t layerMask, QueryTriggers triggers);

  void DetachAll();
};

}  // namespace engine
