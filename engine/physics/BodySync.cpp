/*
 * Keeps a Bullet world in step with rigidbodies and colliders, and writes simulated poses back to
 * their transforms. Shape and settings changes are only marked and queued; Flush takes in moved
 * transforms, rebuilds what is queued, then places bodies, so it belongs before a step and
 * WriteBack after it. In each component's state, dirty means it must be built again and queued
 * means it is already on a list. A collider either belongs to its nearest body or stands as an
 * object of its own. The change count stored in seenChange tells poses set from outside from those
 * already mirrored.
 */
#include "engine/physics/BodySync.h"

#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

namespace {
// Bullet's own sleep thresholds (0.8 m/s) would stop a slowly coasting car dead.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;

// Drag as designers give it (velocity scaled by 1 - drag * dt each step), turned into Bullet's
// damping, which scales velocity by (1 - damping) ^ dt.
float DampingFor(float drag, float dt) {
  // Solves (1 - damping) ^ dt = 1 - drag * dt for damping. Drag 1 at dt 0.02 keeps 0.98 a step;
  // 0.98 ^ 50 is about 0.364, so damping is about 0.636.
  if (drag <= 0 || dt <= 0) return 0;
  // Drag 60 at dt 0.02 would scale velocity by -0.2 and reverse it; held at 0, it stops the body
  // within the step.
  float keep = std::max(0.0f, 1.0f - drag * dt);
  if (keep <= 0) return 1;
  return std::clamp(1.0f - std::pow(keep, 1.0f / dt), 0.0f, 1.0f);
}

// Wakes sleeping bodies whose boxes overlap a box.
struct WakeCallback : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
    // Triggers and characters are plain collision objects, not rigid bodies, so the type test
    // passes them over.
    if (obj->getInternalType() == btCollisionObject::CO_RIGID_BODY && !obj->isStaticOrKinematicObject()) obj->activate(true);
    return true;
  }
};

// Add sets the wheel flag from a dynamic_cast, which is what makes this static_cast valid.
WheelCollider* AsWheel(Collider* c) { return StateOf(*c).wheel ? static_cast<WheelCollider*>(c) : nullptr; }
}  // namespace

bool IsCharacter(const Collider* c) { return StateOf(*c).character; }

// Finds the collider behind a Bullet hit. For a body the child index picks from parts, which
// BuildBody adds to the compound in the same order; a negative index, as with a single shape,
// means part 0. A body without parts or an index past the end gives null.
Collider* ColliderOf(const btCollisionObject* obj, int childIndex) {
  switch (obj->getUserIndex()) {
    case kColliderObject:
    case kCharacterObject:
      return static_cast<Collider*>(obj->getUserPointer());
    case kBodyObject: {
      const BodyState& b = StateOf(*static_cast<Rigidbody*>(obj->getUserPointer()));
      if (b.parts.empty()) return nullptr;
      size_t i = childIndex < 0 ? 0 : size_t(childIndex);
      return i < b.parts.size() ? b.parts[i] : nullptr;
    }
    default:
      return nullptr;
  }
}

BodySync::BodySync(PhysicsWorld& owner, btDiscreteDynamicsWorld& world, btBroadphaseInterface& broadphase)
    : owner_(owner), world_(world), broadphase_(broadphase) {}

BodySync::~BodySync() { DetachAll(); }

void BodySync::DetachAll() {
  // Watch was called once for the body and once for each collider on a transform, so Unwatch has
  // to run as many times.
  for (auto& [t, w] : watched_)
    for (size_t i = (w.body ? 1 : 0) + w.colliders.size(); i > 0; --i) const_cast<Transform*>(t)->Unwatch(changes_);
  watched_.clear();
  movedBodies_.clear();
  for (Rigidbody* b : movers_) StateOf(*b).moving = false;
  movers_.clear();
  for (Rigidbody* b : bodies_) {
    // Bodies go before the colliders below give up their shapes, since a body's collision shape
    // points into them.
    TearDown(b);
    BodyState& s = StateOf(*b);
    s.registered = s.leaving = s.queued = false;
    s.world = nullptr;
    s.colliders.clear();
    s.parts.clear();
    s.wheels.clear();
    if (b->IsAlive() && Engine::TryGet()) b->Invoke(&Rigidbody::Rejoin, 0);
  }
  for (Collider* c : colliders_) {
    DestroyOwnObject(c);
    ColliderState& s = StateOf(*c);
    s.shape.reset();
    s.registered = s.leaving = s.queued = false;
    s.world = nullptr;
    s.body = nullptr;
    s.dirty = true;
    if (c->IsAlive() && Engine::TryGet()) c->Invoke(&Collider::Rejoin, 0);
  }
  bodies_.clear();
  colliders_.clear();
  wheels_.clear();
  dirtyColliders_.clear();
  dirtyBodies_.clear();
}

// ---- membership ----------------------------------------------------------------------------

void BodySync::Watch(Transform& t, Rigidbody* b, Collider* c) {
  Watchers& w = watched_[&t];
  if (b) w.body = b;
  if (c) w.colliders.push_back(c);
  t.Watch(changes_);
}

void BodySync::Unwatch(Transform& t, Rigidbody* b, Collider* c) {
  auto it = watched_.find(&t);
  // Each early return leaves before t.Unwatch, so a watcher that was not found cannot upset the
  // count of Watch calls on the transform.
  if (it == watched_.end()) return;
  Watchers& w = it->second;
  if (b && w.body == b) w.body = nullptr;
  else if (b) return;
  if (c) {
    auto at = std::find(w.colliders.begin(), w.colliders.end(), c);
    if (at == w.colliders.end()) return;
    w.colliders.erase(at);
  }
  t.Unwatch(changes_);
  if (!w.body && w.colliders.empty()) watched_.erase(it);
}

void BodySync::KinematicMove(Rigidbody* b) {
  BodyState& s = StateOf(*b);
  // The moving flag keeps a body on movers_ once, however many moves are asked for before
  // WriteBack clears the list.
  if (s.moving || !s.registered) return;
  s.moving = true;
  movers_.push_back(b);
}

// Walks up from the collider's own object and takes the first body registered in this world, so a
// body on the same object wins over one on a parent. Characters never join a body.
Rigidbody* BodySync::NearestBody(const Collider* c, const Rigidbody* exclude) const {
  if (IsCharacter(c)) return nullptr;
  for (Object* o = &c->object(); o; o = o->parent())
    for (auto& comp : o->components())
      if (auto* r = dynamic_cast<Rigidbody*>(comp.get())) {
        const BodyState& s = StateOf(*r);
        if (r != exclude && s.registered && s.world == &owner_) return r;
      }
  return nullptr;
}

void BodySync::QueueCollider(Collider* c) {
  ColliderState& s = StateOf(*c);
  s.dirty = true;
  // A second change before the flush finds queued set and adds no second entry.
  if (!s.queued) {
    s.queued = true;
    dirtyColliders_.push_back(c);
  }
  if (s.body) QueueBody(s.body);  // its compound holds the old shape
}

void BodySync::QueueBody(Rigidbody* b) {
  BodyState& s = StateOf(*b);
  s.dirty = true;
  if (!s.queued) {
    s.queued = true;
    dirtyBodies_.push_back(b);
  }
}

void BodySync::ShapeChanged(Collider* c) {
  if (StateOf(*c).registered)
    QueueCollider(c);
  else
    StateOf(*c).dirty = true;
}

// Leaves dirty alone, so Rebuild can apply the settings to the existing Bullet body instead of
// making a new one. For an unregistered body the flag just waits until Add queues it.
void BodySync::SettingsChanged(Rigidbody* b) {
  BodyState& s = StateOf(*b);
  s.settingsDirty = true;
  if (s.registered && !s.queued) {
    s.queued = true;
    dirtyBodies_.push_back(b);
  }
}

void BodySync::BodyChanged(Rigidbody* b) {
  if (StateOf(*b).registered)
    QueueBody(b);
  else
    StateOf(*b).dirty = true;
}

// Expects a collider that no other body holds. The old Bullet body goes at once, with its motion
// saved, and the next flush builds one that includes the collider.
void BodySync::Attach(Rigidbody* b, Collider* c) {
  BodyState& bs = StateOf(*b);
  StateOf(*c).body = b;
  bs.colliders.push_back(c);
  if (auto* w = AsWheel(c)) bs.wheels.push_back(w);
  TearDown(b);
  QueueBody(b);
}

// Leaves the collider with no body and no object; the caller must attach it elsewhere or dismantle
// it.
void BodySync::Detach(Rigidbody* b, Collider* c) {
  BodyState& bs = StateOf(*b);
  TearDown(b);  // before the compound loses sight of the collider's shape
  std::erase(bs.colliders, c);
  if (auto* w = AsWheel(c)) {
    std::erase(bs.wheels, w);
    w->LeaveGround();
  }
  QueueBody(b);
  StateOf(*c).body = nullptr;
}

void BodySync::Add(Rigidbody* b) {
  BodyState& s = StateOf(*b);
  s.world = &owner_;
  // Has to be set before the loop below, because NearestBody passes over unregistered bodies and
  // would not find this one.
  s.registered = true;
  s.settingsDirty = true;
  bodies_.push_back(b);
  Watch(b->object().transform(), b, nullptr);
  QueueBody(b);
  // Colliders below that now have this body as their nearest one join it.
  for (Collider* c : b->object().GetComponentsInChildren<Collider>(true)) {
    ColliderState& cs = StateOf(*c);
    // With a body on A, a new one on its child B and a collider under B, the collider moves from A
    // to B. A collider with another registered body between it and B stays where it is.
    if (!cs.registered || cs.world != &owner_ || cs.body == b || NearestBody(c) != b) continue;
    if (cs.body)
      Detach(cs.body, c);
    else
      DestroyOwnObject(c);
    Attach(b, c);
  }
}

// Only marks the body: its Bullet object stays until Dismantle, while NearestBody and SyncPoses
// already pass it over.
void BodySync::Retire(Rigidbody* b) {
  BodyState& s = StateOf(*b);
  s.registered = false;
  s.leaving = true;
}

void BodySync::Dismantle(Rigidbody* b) {
  BodyState& s = StateOf(*b);
  TearDown(b);
  s.registered = s.leaving = s.queued = false;
  s.world = nullptr;
  // The body must come off every list here, or a later flush or write-back would follow a stale
  // pointer.
  std::erase(bodies_, b);
  std::erase(dirtyBodies_, b);
  std::erase(movedBodies_, b);
  if (s.moving) {
    std::erase(movers_, b);
    s.moving = false;
  }
  Unwatch(b->object().transform(), b, nullptr);
  std::vector<Collider*> orphans;
  orphans.swap(s.colliders);
  s.parts.clear();
  s.wheels.clear();
  for (Collider* c : orphans) {
    ColliderState& cs = StateOf(*c);
    cs.body = nullptr;
    if (auto* w = AsWheel(c)) w->LeaveGround();
    if (!cs.registered) continue;  // leaving too
    // A collider that outlives its body joins the next body further up, keeping its shape, or else
    // is queued to become an object of its own.
    if (Rigidbody* next = NearestBody(c, b))
      Attach(next, c);
    else
      QueueCollider(c);  // static from the next flush
  }
}

void BodySync::Add(Collider* c) {
  ColliderState& s = StateOf(*c);
  s.world = &owner_;
  s.id = nextId_++;
  s.registered = true;
  // Both flags must be set before AsWheel and NearestBody run below, since those read them.
  s.wheel = dynamic_cast<WheelCollider*>(c) != nullptr;
  s.character = dynamic_cast<const CharacterController*>(c) != nullptr;
  colliders_.push_back(c);
  Watch(c->object().transform(), nullptr, c);
  if (auto* w = AsWheel(c)) wheels_.push_back(w);
  QueueCollider(c);
  if (Rigidbody* b = NearestBody(c)) Attach(b, c);
}

void BodySync::Retire(Collider* c) {
  ColliderState& s = StateOf(*c);
  s.registered = false;
  s.leaving = true;
  if (auto* w = AsWheel(c)) w->LeaveGround();
}

void BodySync::Dismantle(Collider* c) {
  ColliderState& s = StateOf(*c);
  // The order matters: the body's compound, then the collider's own object, then the shape both
  // may point to.
  if (s.body) Detach(s.body, c);
  DestroyOwnObject(c);
  s.shape.reset();
  std::erase(colliders_, c);
  std::erase(dirtyColliders_, c);
  Unwatch(c->object().transform(), nullptr, c);
  if (auto* w = AsWheel(c)) {
    std::erase(wheels_, w);
    w->LeaveGround();
  }
  s.registered = s.leaving = s.queued = false;
  s.world = nullptr;
  s.dirty = true;
}

// ---- building ------------------------------------------------------------------------------

btTransform BodySync::ColliderWorldTransform(const Collider* c) const {
  const Transform& t = c->object().transform();
  // Characters stay upright: the object's rotation moves their centre but does not tilt the shape.
  Quat rot = IsCharacter(c) ? Quat(1, 0, 0, 0) : t.rotation();
  return ToBt(t.TransformPoint(c->center), rot);
}

void BodySync::WakeAround(const btCollisionObject* obj) {
  btVector3 mn, mx;
  obj->getCollisionShape()->getAabb(obj->getWorldTransform(), mn, mx);
  WakeCallback wake;
  broadphase_.aabbTest(mn, mx, wake);
}

void BodySync::DestroyOwnObject(Collider* c) {
  ColliderState& s = StateOf(*c);
  // Dropping the pointer runs its LeaveWorld deleter. Clearing loose afterwards stops TakeMoved
  // from trying to move an object that is gone.
  if (!s.object) return;
  s.object.reset();
  s.loose = false;
}

// A static collider, a static trigger, or a character: an object of its own, not part of a body.
void BodySync::BuildOwnObject(Collider* c) {
  ColliderState& s = StateOf(*c);
  if (!s.shape) return;
  ObjectPtr obj(new btCollisionObject(), LeaveWorld{&world_});
  obj->setCollisionShape(s.shape.get());
  obj->setWorldTransform(ColliderWorldTransform(c));
  obj->setFriction(c->friction);
  obj->setRestitution(c->bounciness);
  obj->setUserPointer(c);
  int groupId, mask;
  const bool character = IsCharacter(c);
  if (character) {
    obj->setUserIndex(kCharacterObject);
    obj->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    // Bullet skips a pair when neither object is active, so an object kept awake is still tested
    // against sleeping bodies.
    obj->setActivationState(DISABLE_DEACTIVATION);
    groupId = group::Character;
    mask = group::Dynamic | group::Sensor;
  } else if (c->isTrigger) {
    obj->setUserIndex(kColliderObject);
    obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    groupId = group::Sensor;
    mask = group::Dynamic | group::Kinematic | group::Character;
  } else {
    obj->setUserIndex(kColliderObject);
    obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    groupId = group::Static;
    mask = group::Dynamic | group::Sensor;
  }
  // Under Bullet's default filter both sides must accept each other. A static collider accepts
  // Sensor, but a static trigger does not accept Static, so those two never form a pair.
  world_.addCollisionObject(obj.get(), groupId, mask);
  if (!character) {
    // Statics sleep, as Bullet's own static bodies do: sleeping bodies then cost nothing
    // against them. Bodies already in the new shape's way are woken to notice it.
    obj->setActivationState(ISLAND_SLEEPING);
    WakeAround(obj.get());
  }
  s.object = std::move(obj);
  // Records the pose just mirrored, so the next TakeMoved does not treat it as a move.
  s.seenChange = c->object().transform().changeCount();
  s.loose = true;
}

// Scales the saved velocities as well as the live ones. BuildBody hands the saved ones to the new
// Bullet body after this has run, so motion along a frozen axis does not come back with a rebuild.
void BodySync::ApplyFrozenAxes(Rigidbody* b) {
  BodyState& s = StateOf(*b);
  btVector3 lin = LinearFactor(b->constraints), ang = AngularFactor(b->constraints);
  s.velocity *= FromBt(lin);
  s.angularVelocity *= FromBt(ang);
  if (btRigidBody* rb = s.body.get()) {
    rb->setLinearFactor(lin);
    rb->setAngularFactor(ang);
    rb->setLinearVelocity(rb->getLinearVelocity() * lin);
    rb->setAngularVelocity(rb->getAngularVelocity() * ang);
  }
}

// Needs an existing Bullet body. Each group of settings is compared with the values last applied,
// so unchanged ones cost no Bullet calls and do not wake the body.
void BodySync::ApplyBodySettings(Rigidbody* b) {
  BodyState& s = StateOf(*b);
  btRigidBody* rb = s.body.get();
  s.settingsDirty = false;
  // Bullet takes a mass of 0 to mean static, so a dynamic body gets at least this much.
  float mass = std::max(b->mass.get(), 1e-4f);
  if (!b->isKinematic && mass != s.builtMass) {
    btVector3 inertia(0, 0, 0);
    // An empty shape has no inertia to offer, so a solid ball stands in: 2/5 * m * r^2 with r =
    // 0.5 gives 0.1 * m.
    if (rb->getCollisionShape()->getShapeType() == EMPTY_SHAPE_PROXYTYPE)
      inertia = btVector3(1, 1, 1) * (0.1f * mass);  // a 0.5 m ball
    else
      rb->getCollisionShape()->calculateLocalInertia(mass, inertia);
    rb->setMassProps(mass, inertia);
    rb->updateInertiaTensor();
  }
  s.builtMass = mass;
  // The step length is part of the test because the same drag gives different damping at another
  // dt.
  if (b->drag != s.builtDrag || b->angularDrag != s.builtAngularDrag || stepDt_ != s.builtDt) {
    rb->setDamping(DampingFor(b->drag, stepDt_), DampingFor(b->angularDrag, stepDt_));
    s.builtDrag = b->drag;
    s.builtAngularDrag = b->angularDrag;
    s.builtDt = stepDt_;
  }
  if (b->useGravity != s.builtGravity) {
    if (b->useGravity) {
      rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      rb->setGravity(world_.getGravity());
    } else {
      // Without this flag Bullet would hand the world's gravity back when the body is added or the
      // world's gravity changes.
      rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      rb->setGravity(btVector3(0, 0, 0));
    }
    s.builtGravity = b->useGravity;
    rb->activate(true);
  }
  if (b->constraints != s.builtConstraints) {
    s.builtConstraints = b->constraints;
    ApplyFrozenAxes(b);
    rb->activate(true);
  }
}

// Removes the Bullet body but keeps its velocities and the forces gathered so far, for BuildBody
// to restore. Without a body it returns at once, so calling it again does not overwrite what was
// saved.
void BodySync::TearDown(Rigidbody* b) {
  BodyState& s = StateOf(*b);
  if (!s.body) return;
  btRigidBody* rb = s.body.get();
  if (!b->isKinematic) {
    s.velocity = FromBt(rb->getLinearVelocity());
    s.angularVelocity = FromBt(rb->getAngularVelocity());
    s.pendingForce = FromBt(rb->getTotalForce());
    s.pendingTorque = FromBt(rb->getTotalTorque());
  }
  for (Collider* c : s.colliders) DestroyOwnObject(c);  // its triggers
  s.body.reset();      // leaves the world before the shape it stands on goes
  s.compound.reset();
  s.dirty = true;
}

void BodySync::BuildBody(Rigidbody* b) {
  BodyState& s = StateOf(*b);
  Transform& t = b->object().transform();
  const Vec3 pos = t.position();
  const Quat rot = t.rotation();
  const Quat invRot = glm::inverse(rot);

  s.parts.clear();
  for (Collider* c : s.colliders) {
    const ColliderState& cs = StateOf(*c);
    // Triggers stay out of parts, so they add neither to the solid shape nor to the centre of
    // mass.
    if (cs.shape && cs.registered && !c->isTrigger) s.parts.push_back(c);
  }

  if (!s.comSet) {
    // The volume-weighted middle of the solid parts, in the object's (unscaled) frame.
    Vec3 sum{0, 0, 0};
    float volume = 0;
    for (Collider* c : s.parts) {
      float v = ShapeVolume(c->Shape(), StateOf(*c).builtScale);
      sum += (invRot * (c->object().transform().TransformPoint(c->center) - pos)) * v;
      volume += v;
    }
    // Volume 1 at x = 0 and volume 3 at x = 4 give 12 / 4 = 3. Without any volume the object's
    // origin serves, which avoids dividing by zero.
    s.com = volume > 0 ? sum / volume : Vec3(0);
  }
  // Bullet puts a body's origin at its centre of mass, so poses here are the object's position
  // plus the turned com; WriteBack takes it off again.
  const Vec3 comWorld = pos + rot * s.com;
  const btTransform bodyT = ToBt(comWorld, rot);

  auto relativePose = [&](Collider* c) {
    ColliderState& cs = StateOf(*c);
    const Transform& ct = c->object().transform();
    cs.bodyLocalPos = invRot * (ct.TransformPoint(c->center) - comWorld);
    cs.bodyLocalRot = invRot * ct.rotation();
    cs.seenChange = ct.changeCount();
  };

  btCollisionShape* shape = nullptr;
  // A shape on a child object or away from the centre of mass needs an offset, which only a
  // compound can hold.
  if (s.parts.size() == 1 && &s.parts[0]->object() == &b->object() &&
      glm::length(s.parts[0]->center - s.com) < 1e-6f) {
    // One shape centred on the centre of mass: Bullet takes it as it is.
    relativePose(s.parts[0]);
    shape = StateOf(*s.parts[0]).shape.get();
  } else if (s.parts.empty()) {
    s.compound = std::make_unique<btEmptyShape>();
    shape = s.compound.get();
  } else {
    // The first argument turns on a bounding-box tree over the children, from 9 parts up.
    auto compound = std::make_unique<btCompoundShape>(s.parts.size() > 8, int(s.parts.size()));
    for (Collider* c : s.parts) {
      relativePose(c);
      const ColliderState& cs = StateOf(*c);
      compound->addChildShape(ToBt(cs.bodyLocalPos, cs.bodyLocalRot), cs.shape.get());
    }
    shape = compound.get();
    s.compound = std::move(compound);
  }

  const bool kinematic = b->isKinematic;
  // Starts with mass 0; ApplyBodySettings gives a dynamic body its real mass. There is no motion
  // state, so poses are read from and written to the world transform directly.
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape, btVector3(0, 0, 0));
  info.m_startWorldTransform = bodyT;
  if (!s.parts.empty()) {
    info.m_friction = s.parts[0]->friction;
    info.m_restitution = s.parts[0]->bounciness;
  }
  s.body = BodyPtr(new btRigidBody(info), LeaveWorld{&world_});
  btRigidBody* rb = s.body.get();
  rb->setUserPointer(b);
  rb->setUserIndex(kBodyObject);
  rb->setSleepingThresholds(kSleepLinear, kSleepAngular);
  // The applied mass is never below 1e-4, so -1 cannot match and a dynamic body gets its mass set.
  s.builtMass = -1;
  s.builtDrag = s.builtAngularDrag = -1;
  s.builtGravity = true;
  s.builtConstraints = RigidbodyConstraints::None;
  if (kinematic) {
    rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb->setActivationState(DISABLE_DEACTIVATION);
    s.builtMass = std::max(b->mass.get(), 1e-4f);
  }
  if (!b->useGravity) {
    rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb->setGravity(btVector3(0, 0, 0));
  }
  // Must come before addRigidBody: a dynamic body still at mass 0 would be entered in the world as
  // a static one.
  ApplyBodySettings(b);
  s.builtKinematic = kinematic;
  if (kinematic) {
    world_.addRigidBody(rb, group::Kinematic, group::Dynamic | group::Sensor | group::Character);
  } else {
    rb->setLinearVelocity(ToBt(s.velocity));
    rb->setAngularVelocity(ToBt(s.angularVelocity));
    world_.addRigidBody(rb, group::Dynamic, btBroadphaseProxy::AllFilter);
    rb->applyCentralForce(ToBt(s.pendingForce));
    rb->applyTorque(ToBt(s.pendingTorque));
    // Comes after the velocities are restored, since a body put to sleep must not carry motion
    // into its next waking.
    if (s.sleeping) {
      rb->setLinearVelocity(btVector3(0, 0, 0));
      rb->setAngularVelocity(btVector3(0, 0, 0));
      rb->setActivationState(ISLAND_SLEEPING);
    }
  }
  // Used up by this build; kept, the same forces would be applied again at the next one.
  s.pendingForce = s.pendingTorque = Vec3(0);
  s.sleeping = false;

  // Triggers of the body ride along as objects of their own, blind to the body itself.
  for (Collider* c : s.colliders) {
    ColliderState& cs = StateOf(*c);
    if (!cs.shape || !cs.registered || !c->isTrigger) continue;
    relativePose(c);
    ObjectPtr obj(new btCollisionObject(), LeaveWorld{&world_});
    obj->setCollisionShape(cs.shape.get());
    obj->setWorldTransform(bodyT * ToBt(cs.bodyLocalPos, cs.bodyLocalRot));
    obj->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    obj->setActivationState(DISABLE_DEACTIVATION);
    obj->setIgnoreCollisionCheck(rb, true);
    obj->setUserPointer(c);
    obj->setUserIndex(kColliderObject);
    // Unlike a static trigger, this one accepts Static too, because it travels with the body and
    // can meet static colliders.
    world_.addCollisionObject(obj.get(), group::Sensor, group::Dynamic | group::Static | group::Kinematic | group::Character);
    cs.object = std::move(obj);
  }
  // Wheels hang from fixed spots of the body.
  for (WheelCollider* w : s.wheels) relativePose(w);

  s.seenChange = t.changeCount();
  s.dirty = false;
}

// Moves a body's triggers to where the body now is.
void BodySync::PlaceAttached(Rigidbody* b) {
  const BodyState& s = StateOf(*b);
  const btTransform& bodyT = s.body->getWorldTransform();
  for (Collider* c : s.colliders) {
    const ColliderState& cs = StateOf(*c);
    // Solid parts move with the body's own shape and have no object; only triggers get past this
    // line.
    if (!cs.object) continue;
    cs.object->setWorldTransform(bodyT * ToBt(cs.bodyLocalPos, cs.bodyLocalRot));
    world_.updateSingleAabb(cs.object.get());
  }
}

// ---- flushing ------------------------------------------------------------------------------

// Poses set from outside since the last flush: of loose objects (statics, static triggers,
// characters), moved where their transforms now are; of colliders on child objects of a body,
// which moved against it, so the body is built again; of bodies, moved in SyncPoses once what is
// queued is built. A transform on the list whose count is the one last mirrored (a pose the
// world wrote itself) changes nothing.
void BodySync::TakeMoved() {
  changes_.Take([this](Transform& t) {
    auto it = watched_.find(&t);
    if (it == watched_.end()) return;
    if (it->second.body) movedBodies_.push_back(it->second.body);
    for (Collider* c : it->second.colliders) {
      ColliderState& cs = StateOf(*c);
      if (!cs.registered) continue;
      if (cs.loose) {
        MoveLooseObject(c);
      } else if (Rigidbody* b = cs.body; b && &c->object() != &b->object()) {
        // A body or collider already marked dirty is being rebuilt anyway, and the rebuild reads
        // the new pose.
        if (!StateOf(*b).dirty && !cs.dirty && t.changeCount() != cs.seenChange) QueueBody(b);
      }
    }
  });
}

void BodySync::MoveLooseObject(Collider* c) {
  ColliderState& s = StateOf(*c);
  Transform& t = c->object().transform();
  if (t.changeCount() == s.seenChange) return;
  s.seenChange = t.changeCount();
  // Scale is built into the shape, so a resized collider needs a new one; a plain move only shifts
  // the object.
  if (t.lossyScale() != s.builtScale) {
    QueueCollider(c);
    return;
  }
  s.object->setWorldTransform(ColliderWorldTransform(c));
  world_.updateSingleAabb(s.object.get());
  if (!IsCharacter(c)) WakeAround(s.object.get());
}

// Works in three passes because bodies point at collider shapes: dirty bodies are torn down, then
// shapes are replaced, then bodies are built from the new shapes.
void BodySync::Rebuild() {
  for (Rigidbody* b : dirtyBodies_) {
    BodyState& s = StateOf(*b);
    // Kinematic and dynamic bodies differ in flags, collision group and mass, so switching between
    // them takes a new Bullet body.
    if (!s.dirty && s.body && b->isKinematic != s.builtKinematic) s.dirty = true;
    if (s.dirty) TearDown(b);
  }
  for (Collider* c : dirtyColliders_) {
    ColliderState& s = StateOf(*c);
    s.queued = false;
    if (!s.registered || !s.dirty) continue;
    DestroyOwnObject(c);
    s.shape.reset();
    s.builtScale = c->object().transform().lossyScale();
    s.shape = MakeShape(c->Shape(), s.builtScale);
    s.dirty = false;
    // Colliders of a body get no object here; BuildBody takes them in during the last pass.
    if (!s.body) BuildOwnObject(c);
  }
  dirtyColliders_.clear();
  for (Rigidbody* b : dirtyBodies_) {
    BodyState& s = StateOf(*b);
    s.queued = false;
    if (!s.registered) continue;
    if (s.dirty)
      BuildBody(b);
    else if (s.settingsDirty && s.body)
      ApplyBodySettings(b);
  }
  dirtyBodies_.clear();
}

// Bodies whose pose was set from outside since the last step (teleports), then kinematic moves.
void BodySync::SyncPoses() {
  for (Rigidbody* b : movedBodies_) {
    BodyState& s = StateOf(*b);
    btRigidBody* rb = s.body.get();
    if (!rb || !s.registered) continue;
    Transform& t = b->object().transform();
    // A body rebuilt in this flush already stands at its transform's pose and is skipped.
    if (t.changeCount() == s.seenChange) continue;
    btTransform T = ToBt(t.position() + t.rotation() * s.com, t.rotation());
    rb->setWorldTransform(T);
    // Bullet derives kinematic velocity from the gap between this and the world transform. Setting
    // both makes a teleport carry no speed, whereas a kinematic move of 0.1 m in a 0.02 s step
    // counts as 5 m/s.
    rb->setInterpolationWorldTransform(T);
    if (b->isKinematic) {
      rb->setLinearVelocity(btVector3(0, 0, 0));
      rb->setAngularVelocity(btVector3(0, 0, 0));
    } else {
      rb->activate(true);
    }
    world_.updateSingleAabb(rb);
    PlaceAttached(b);
    s.seenChange = t.changeCount();
  }
  movedBodies_.clear();
  for (Rigidbody* b : movers_) {
    BodyState& s = StateOf(*b);
    btRigidBody* rb = s.body.get();
    if (!rb || !b->isKinematic || !(s.hasMovePosition || s.hasMoveRotation)) continue;
    // Only the world transform moves: Bullet derives the kinematic body's velocity from it.
    btTransform T = rb->getWorldTransform();
    Quat q = s.hasMoveRotation ? s.moveRotation : FromBt(T.getRotation());
    // With only a rotation given, the object's position is worked out first so the body turns
    // about the object's origin, not its centre of mass. With com (1, 0, 0) and a quarter turn
    // about z, the centre goes to (0, 1, 0) from the origin.
    Vec3 objPos = s.hasMovePosition ? s.movePosition : FromBt(T.getOrigin()) - FromBt(T.getRotation()) * s.com;
    rb->setWorldTransform(ToBt(objPos + q * s.com, q));
    world_.updateSingleAabb(rb);
    PlaceAttached(b);
  }
}

void BodySync::Flush() {
  // Comes first because it can queue colliders and bodies for Rebuild, and SyncPoses in turn needs
  // the rebuilt bodies.
  TakeMoved();
  if (!dirtyColliders_.empty() || !dirtyBodies_.empty()) Rebuild();
  SyncPoses();
}

void BodySync::SetStepDt(float dt) {
  if (dt == stepDt_) return;
  stepDt_ = dt;
  for (Rigidbody* b : bodies_) SettingsChanged(b);  // drag depends on the step
}

void BodySync::WriteBack() {
  for (Rigidbody* b : bodies_) {
    BodyState& s = StateOf(*b);
    btRigidBody* rb = s.body.get();
    if (!rb) continue;
    if (b->isKinematic) {
      // A kinematic body that was not asked to move keeps the pose its transform gave it.
      if (!s.hasMovePosition && !s.hasMoveRotation) continue;
      s.hasMovePosition = s.hasMoveRotation = false;
    } else if (!rb->isActive()) {
      continue;
    }
    const btTransform& T = rb->getWorldTransform();
    Quat rot = FromBt(T.getRotation());
    Transform& t = b->object().transform();
    t.SetPositionAndRotation(FromBt(T.getOrigin()) - rot * s.com, rot);
    // SetPositionAndRotation may raise the change count; storing it keeps the next flush from
    // taking this write for a teleport.
    s.seenChange = t.changeCount();
    // Triggers of kinematic bodies were already placed in SyncPoses.
    if (!b->isKinematic) PlaceAttached(b);
  }
  for (Rigidbody* b : movers_) StateOf(*b).moving = false;
  movers_.clear();
}

void BodySync::SetGravity(const btVector3& g) {
  world_.setGravity(g);
  // Bullet's setGravity passes over sleeping bodies, so each dynamic body that uses gravity gets
  // the new value here and is woken to react to it.
  for (Rigidbody* b : bodies_) {
    btRigidBody* rb = StateOf(*b).body.get();
    if (rb && b->useGravity && !b->isKinematic) {
      rb->setGravity(g);
      rb->activate(true);
    }
  }
}

}  // namespace engine
