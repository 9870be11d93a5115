#pragma once
// Internal to engine/physics: the physics components of one world and the Bullet side built from
// them. Components join and leave; a changed setting queues its component; a flush builds only
// what is queued and takes in poses set from outside; after a step, moved bodies are written
// back to their transforms.
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/physics/BulletWorld.h"

namespace engine {

class BodySync {
 public:
  BodySync(PhysicsWorld& owner, btDiscreteDynamicsWorld& world, btBroadphaseInterface& broadphase);
  ~BodySync();
  BodySync(const BodySync&) = delete;

  // Joining. A component leaves in two halves: Retire, at once, after which it reads as out of
  // the world; Dismantle, which changes Bullet's side, at once or when a contact dispatch ends.
  void Add(Rigidbody* b);
  void Add(Collider* c);
  void Retire(Rigidbody* b);
  void Retire(Collider* c);
  void Dismantle(Rigidbody* b);
  void Dismantle(Collider* c);

  // A collider's shape settings changed: it is built again at the next flush, with its body.
  void ShapeChanged(Collider* c);
  // A body's settings changed (mass, drag, gravity, constraints, kinematic).
  void SettingsChanged(Rigidbody* b);
  // A body's shape changed as a whole (its centre of mass).
  void BodyChanged(Rigidbody* b);
  // A kinematic body was given a pose to move to within the next step.
  void KinematicMove(Rigidbody* b);

  // Builds what is queued and takes in poses set from outside.
  void Flush();
  // The step length, which drag depends on.
  void SetStepDt(float dt);
  // Moved bodies back to their transforms, after a step.
  void WriteBack();
  void SetGravity(const btVector3& g);
  // The world is going: every component keeps no pointer into it, and those that live on (an
  // object carried into the next scene) join the next scene's world.
  void DetachAll();

  const std::vector<Rigidbody*>& bodies() const { return bodies_; }
  const std::vector<Collider*>& colliders() const { return colliders_; }
  const std::vector<WheelCollider*>& wheels() const { return wheels_; }

 private:
  Rigidbody* NearestBody(const Collider* c, const Rigidbody* exclude = nullptr) const;
  void Attach(Rigidbody* b, Collider* c);
  void Detach(Rigidbody* b, Collider* c);
  void QueueCollider(Collider* c);
  void QueueBody(Rigidbody* b);

  void Watch(Transform& t, Rigidbody* b, Collider* c);
  void Unwatch(Transform& t, Rigidbody* b, Collider* c);
  void TakeMoved();
  void Rebuild();
  void SyncPoses();
  void MoveLooseObject(Collider* c);
  void BuildBody(Rigidbody* b);
  void TearDown(Rigidbody* b);
  void BuildOwnObject(Collider* c);
  void DestroyOwnObject(Collider* c);
  void PlaceAttached(Rigidbody* b);
  void ApplyBodySettings(Rigidbody* b);
  void ApplyFrozenAxes(Rigidbody* b);
  void WakeAround(const btCollisionObject* obj);
  btTransform ColliderWorldTransform(const Collider* c) const;

  PhysicsWorld& owner_;
  btDiscreteDynamicsWorld& world_;
  btBroadphaseInterface& broadphase_;
  std::vector<Rigidbody*> bodies_;
  std::vector<Collider*> colliders_;
  std::vector<WheelCollider*> wheels_;
  std::vector<Collider*> dirtyColliders_;
  std::vector<Rigidbody*> dirtyBodies_;
  // Poses set from outside: the transforms of every member watch `changes_`, and a flush
  // looks only at those that changed, through who watches each.
  struct Watchers {
    Rigidbody* body = nullptr;
    std::vector<Collider*> colliders;
  };
  TransformChanges changes_;
  std::unordered_map<const Transform*, Watchers> watched_;
  std::vector<Rigidbody*> movedBodies_;  // of this flush
  std::vector<Rigidbody*> movers_;       // kinematic moves until the step writes them back
  uint32_t nextId_ = 1;
  float stepDt_ = 0.02f;
};

}  // namespace engine
