/*
 * Runs the fixed physics step and manages how bodies and colliders join and leave. Step flushes
 * pending changes, runs the wheels, steps Bullet, writes poses back and then dispatches contacts.
 * Removal during the dispatch happens in two stages: the component is retired at once and listed
 * in leavers_, and is dismantled after the dispatch or earlier through FinishLeaving.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/Queries.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

namespace {
constexpr float kGravity = 9.81f;
}  // namespace

// ---- PhysicsWorldImpl ----------------------------------------------------------------------

PhysicsWorldImpl::PhysicsWorldImpl(PhysicsWorld& o)
    : owner(o),
      dispatcher(&config),
      world(&dispatcher, &broadphase, &solver, &config),
      sync(o, world, broadphase),
      contacts(o) {
  world.setGravity(btVector3(0, -kGravity, 0));
  // Only moving objects need their boxes refreshed each step; statics are refreshed when moved.
  world.setForceUpdateAllAabbs(false);
}

PhysicsWorldImpl::~PhysicsWorldImpl() {
  leavers_.clear();
  sync.DetachAll();
  contacts.Clear();
}

void PhysicsWorldImpl::Step(float dt) {
  if (dt <= 0) return;
  sync.SetStepDt(dt);
  // Before the wheels, so that they and the solver work on up-to-date shapes and poses.
  sync.Flush();
  WheelCollider::StepAll(sync.wheels(), WheelStep{broadphase, world.getGravity(), world.getGravity().length(), dt});
  // With zero substeps Bullet advances by exactly dt and carries no leftover time over.
  world.stepSimulation(dt, 0, dt);
  // Before the dispatch, so listeners read the poses of this step.
  sync.WriteBack();
  contacts.Collect(dispatcher);
  contacts.Dispatch();
  // Now what left during the dispatch, in order.
  for (size_t i = 0; i < leavers_.size(); ++i) {
    // The leaving flag is read again before dismantling, as the entry alone does not prove that
    // the component is still on its way out.
    Leaver l = leavers_[i];
    if (l.body && StateOf(*l.body).leaving) sync.Dismantle(l.body);
    if (l.collider && StateOf(*l.collider).leaving) sync.Dismantle(l.collider);
  }
  leavers_.clear();
}

void PhysicsWorldImpl::Leave(Rigidbody* b) {
  // The dispatch still works with Bullet objects and collider pointers, so taking them apart has
  // to wait.
  if (contacts.dispatching()) {
    sync.Retire(b);
    leavers_.push_back({b, nullptr});
  } else {
    sync.Dismantle(b);
  }
}

void PhysicsWorldImpl::Leave(Collider* c) {
  if (contacts.dispatching()) {
    sync.Retire(c);
    leavers_.push_back({nullptr, c});
  } else {
    sync.Dismantle(c);
  }
  contacts.Left(c);  // last: it calls game code, which may change the world again
}

void PhysicsWorldImpl::FinishLeaving(Rigidbody* b) {
  if (!StateOf(*b).leaving) return;
  // The entry goes first, so Step does not later follow a pointer to a component that may have
  // been destroyed.
  std::erase_if(leavers_, [b](const Leaver& l) { return l.body == b; });
  sync.Dismantle(b);
}

void PhysicsWorldImpl::FinishLeaving(Collider* c) {
  if (!StateOf(*c).leaving) return;
  std::erase_if(leavers_, [c](const Leaver& l) { return l.collider == c; });
  sync.Dismantle(c);
}

// ---- PhysicsWorld --------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<PhysicsWorldImpl>(*this)) {}
// Defined here because the header only declares PhysicsWorldImpl, and unique_ptr needs the full
// type to delete it.
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::PhysicsStep(float dt) { impl_->Step(dt); }

Vec3 PhysicsWorld::gravity() const { return FromBt(impl_->world.getGravity()); }

void PhysicsWorld::SetGravity(const Vec3& g) { impl_->sync.SetGravity(ToBt(g)); }

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                           uint32_t layerMask, QueryTriggers triggers) {
  // Checked before Flush, so a ray that cannot be cast costs no update.
  if (!CastableRay(direction, maxDistance)) return false;
  Flush();
  // Passing hit asks for the closest collider; RaycastAll passes the list instead.
  return CastRay(impl_->broadphase, origin, direction, maxDistance, &hit, nullptr, layerMask, triggers);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 uint32_t layerMask, QueryTriggers triggers) {
  std::vector<RaycastHit> out;
  if (!CastableRay(direction, maxDistance)) return out;
  Flush();
  CastRay(impl_->broadphase, origin, direction, maxDistance, nullptr, &out, layerMask, triggers);
  return out;
}

void PhysicsWorld::Flush() { impl_->sync.Flush(); }

size_t PhysicsWorld::bodyCount() const { return impl_->sync.bodies().size(); }
size_t PhysicsWorld::colliderCount() const { return impl_->sync.colliders().size(); }
size_t PhysicsWorld::triggerPairCount() const { return impl_->contacts.pairCount(); }

void PhysicsWorld::Add(Rigidbody* b) {
  BodyState& s = StateOf(*b);
  if (s.registered) return;
  if (s.leaving && s.world == this) impl_->FinishLeaving(b);  // back within the same dispatch
  impl_->sync.Add(b);
}

void PhysicsWorld::Remove(Rigidbody* b) {
  // Removing twice does no harm: a component that is already retired waits for the end of the
  // dispatch, or is finished here if none is running.
  BodyState& s = StateOf(*b);
  if (s.world != this) return;
  if (s.registered)
    impl_->Leave(b);
  else if (s.leaving && !impl_->contacts.dispatching())
    impl_->FinishLeaving(b);
}

void PhysicsWorld::Add(Collider* c) {
  ColliderState& s = StateOf(*c);
  if (s.registered) return;
  if (s.leaving && s.world == this) impl_->FinishLeaving(c);
  impl_->sync.Add(c);
}

void PhysicsWorld::Remove(Collider* c) {
  ColliderState& s = StateOf(*c);
  if (s.world != this) return;
  if (s.registered)
    impl_->Leave(c);
  else if (s.leaving && !impl_->contacts.dispatching())
    impl_->FinishLeaving(c);
}

void PhysicsWorld::Release(Rigidbody* b) {
  // During a dispatch Remove may only retire the body. If it still belongs to this world, it is
  // finished now, because its memory is about to go.
  Remove(b);
  if (StateOf(*b).world == this) impl_->FinishLeaving(b);
}

void PhysicsWorld::Release(Collider* c) {
  Remove(c);
  if (StateOf(*c).world == this) impl_->FinishLeaving(c);
}

}  // namespace engine
