#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/ExactRay.h"

namespace engine {

namespace {
constexpr float kGravity = 9.81f;
// Bullet's own sleep thresholds (0.8 m/s) would stop a slowly coasting car dead.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;
// Contact points further apart than this are not touching yet (Bullet keeps points a little
// before contact).
constexpr float kTouchDistance = 0.005f;

bool IsCharacter(const Collider* c) { return dynamic_cast<const CharacterController*>(c) != nullptr; }

uint64_t PairKey(uint32_t a, uint32_t b) { return (uint64_t(a) << 32) | b; }

// Drag as designers give it (velocity scaled by 1 - drag * dt each step), turned into Bullet's
// damping, which scales velocity by (1 - damping) ^ dt.
float DampingFor(float drag, float dt) {
  if (drag <= 0 || dt <= 0) return 0;
  float keep = std::max(0.0f, 1.0f - drag * dt);
  if (keep <= 0) return 1;
  return std::clamp(1.0f - std::pow(keep, 1.0f / dt), 0.0f, 1.0f);
}

// Effective mass of a body at a point (rel from its centre of mass) along a unit direction.
float EffectiveMass(const btRigidBody* b, const btVector3& rel, const btVector3& dir) {
  btVector3 rxd = rel.cross(dir);
  float inv = b->getInvMass() + rxd.dot(b->getInvInertiaTensorWorld() * rxd);
  return inv > 1e-9f ? 1.0f / inv : 0.0f;
}

// The wheel's ray: the closest solid thing that is not its own car or a walking character.
struct WheelRay : ExactRay {
  WheelRay(const btVector3& from, const btVector3& to, const btCollisionObject* self)
      : ExactRay(from, to, true), self(self) {}
  const btCollisionObject* self;
  bool AcceptObject(const btCollisionObject* obj) override {
    return obj != self && obj->hasContactResponse() && obj->getUserIndex() != kCharacterObject;
  }
};

// Wakes sleeping bodies whose boxes overlap a box.
struct WakeCallback : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (obj->getInternalType() == btCollisionObject::CO_RIGID_BODY && !obj->isStaticOrKinematicObject()) obj->activate(true);
    return true;
  }
};
}  // namespace

// ---- PhysicsWorldImpl: setup ---------------------------------------------------------------

PhysicsWorldImpl::PhysicsWorldImpl(PhysicsWorld& o)
    : owner(o), dispatcher(&config), world(&dispatcher, &broadphase, &solver, &config) {
  world.setGravity(btVector3(0, -kGravity, 0));
  // Only moving objects need their boxes refreshed each step; statics are refreshed when moved.
  world.setForceUpdateAllAabbs(false);
  pairs.reserve(64);
  pairsNow.reserve(64);
  events.reserve(64);
  records.reserve(256);
  contactsA.reserve(64);
  contactsB.reserve(64);
}

PhysicsWorldImpl::~PhysicsWorldImpl() { DetachAll(); }

void PhysicsWorldImpl::DetachAll() {
  // The scene is going: components keep no pointer into this world and get no more calls.
  for (Rigidbody* b : bodies) {
    TearDown(b);
    b->registered_ = false;
    b->world_ = nullptr;
    b->colliders_.clear();
    b->parts_.clear();
    b->wheels_.clear();
  }
  for (Collider* c : colliders) {
    DestroyOwnObject(c);
    c->registered_ = false;
    c->world_ = nullptr;
    c->body_ = nullptr;
    c->dirty_ = true;
  }
  bodies.clear();
  colliders.clear();
  wheels.clear();
  pairs.clear();
  events.clear();
  records.clear();
}

// ---- membership ----------------------------------------------------------------------------

Rigidbody* PhysicsWorldImpl::NearestBody(const Collider* c, const Rigidbody* exclude) const {
  if (IsCharacter(c)) return nullptr;
  for (Object* o = &c->object(); o; o = o->parent())
    for (auto& comp : o->components())
      if (auto* r = dynamic_cast<Rigidbody*>(comp.get()))
        if (r != exclude && r->registered_ && r->world_ == &owner) return r;
  return nullptr;
}

void PhysicsWorldImpl::Attach(Rigidbody* b, Collider* c) {
  c->body_ = b;
  b->colliders_.push_back(c);
  if (auto* w = dynamic_cast<WheelCollider*>(c)) b->wheels_.push_back(w);
  TearDown(b);
  b->dirty_ = true;
  structureDirty = true;
}

void PhysicsWorldImpl::Detach(Rigidbody* b, Collider* c) {
  TearDown(b);  // before the compound loses sight of the collider's shape
  std::erase(b->colliders_, c);
  if (auto* w = dynamic_cast<WheelCollider*>(c)) {
    std::erase(b->wheels_, w);
    w->grounded_ = false;
  }
  b->dirty_ = true;
  c->body_ = nullptr;
  structureDirty = true;
}

void PhysicsWorldImpl::AddBody(Rigidbody* b) {
  b->registered_ = true;
  b->dirty_ = true;
  bodies.push_back(b);
  structureDirty = true;
  // Colliders below that now have this body as their nearest one join it.
  for (Collider* c : b->object().GetComponentsInChildren<Collider>(true)) {
    if (!c->registered_ || c->world_ != &owner || c->body_ == b || NearestBody(c) != b) continue;
    if (c->body_)
      Detach(c->body_, c);
    else
      DestroyOwnObject(c);
    Attach(b, c);
  }
}

void PhysicsWorldImpl::RemoveBody(Rigidbody* b) {
  TearDown(b);
  b->registered_ = false;
  std::erase(bodies, b);
  std::vector<Collider*> orphans;
  orphans.swap(b->colliders_);
  b->parts_.clear();
  b->wheels_.clear();
  for (Collider* c : orphans) {
    c->body_ = nullptr;
    if (auto* w = dynamic_cast<WheelCollider*>(c)) w->grounded_ = false;
    if (Rigidbody* next = NearestBody(c, b))
      Attach(next, c);
    else
      c->dirty_ = true;  // becomes static at the next flush
  }
  structureDirty = true;
}

void PhysicsWorldImpl::AddCollider(Collider* c) {
  c->id_ = nextId++;
  c->registered_ = true;
  c->dirty_ = true;
  colliders.push_back(c);
  if (auto* w = dynamic_cast<WheelCollider*>(c)) wheels.push_back(w);
  if (Rigidbody* b = NearestBody(c)) Attach(b, c);
  structureDirty = true;
}

void PhysicsWorldImpl::RemoveCollider(Collider* c) {
  if (c->body_) Detach(c->body_, c);
  DestroyOwnObject(c);
  std::erase(colliders, c);
  if (auto* w = dynamic_cast<WheelCollider*>(c)) {
    std::erase(wheels, w);
    w->grounded_ = false;
  }
  c->registered_ = false;
  c->dirty_ = true;
  structureDirty = true;
  ExitPairsOf(c);  // last: it calls game code, which may change the world again
}

// ---- building ------------------------------------------------------------------------------

btTransform PhysicsWorldImpl::ColliderWorldTransform(const Collider* c) const {
  const Transform& t = c->object().transform();
  Quat rot = IsCharacter(c) ? Quat(1, 0, 0, 0) : t.rotation();
  return ToBt(t.TransformPoint(c->center), rot);
}

void PhysicsWorldImpl::WakeAround(const btCollisionObject* obj) {
  btVector3 mn, mx;
  obj->getCollisionShape()->getAabb(obj->getWorldTransform(), mn, mx);
  WakeCallback wake;
  broadphase.aabbTest(mn, mx, wake);
}

void PhysicsWorldImpl::DestroyOwnObject(Collider* c) {
  if (!c->object_) return;
  world.removeCollisionObject(c->object_);
  delete c->object_;
  c->object_ = nullptr;
}

// A static collider, a static trigger, or a character: an object of its own, not part of a body.
void PhysicsWorldImpl::BuildOwnObject(Collider* c) {
  if (!c->shape_) return;
  auto* obj = new btCollisionObject();
  obj->setCollisionShape(c->shape_);
  obj->setWorldTransform(ColliderWorldTransform(c));
  obj->setFriction(c->friction);
  obj->setRestitution(c->bounciness);
  obj->setUserPointer(c);
  int groupId, mask;
  if (IsCharacter(c)) {
    obj->setUserIndex(kCharacterObject);
    obj->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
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
  world.addCollisionObject(obj, groupId, mask);
  if (!IsCharacter(c)) {
    // Statics sleep, as Bullet's own static bodies do: sleeping bodies then cost nothing
    // against them. Bodies already in the new shape's way are woken to notice it.
    obj->setActivationState(ISLAND_SLEEPING);
    WakeAround(obj);
  }
  c->object_ = obj;
  c->seenChange_ = c->object().transform().changeCount();
}

void PhysicsWorldImpl::ApplyBodySettings(Rigidbody* b) {
  btRigidBody* rb = b->body_;
  float mass = std::max(b->mass, 1e-4f);
  if (!b->isKinematic && mass != b->builtMass_) {
    btVector3 inertia(0, 0, 0);
    if (rb->getCollisionShape()->getShapeType() == EMPTY_SHAPE_PROXYTYPE)
      inertia = btVector3(1, 1, 1) * (0.1f * mass);  // a 0.5 m ball
    else
      rb->getCollisionShape()->calculateLocalInertia(mass, inertia);
    rb->setMassProps(mass, inertia);
    rb->updateInertiaTensor();
  }
  b->builtMass_ = mass;
  if (b->drag != b->builtDrag_ || b->angularDrag != b->builtAngularDrag_ || stepDt != b->builtDt_) {
    rb->setDamping(DampingFor(b->drag, stepDt), DampingFor(b->angularDrag, stepDt));
    b->builtDrag_ = b->drag;
    b->builtAngularDrag_ = b->angularDrag;
    b->builtDt_ = stepDt;
  }
  if (b->useGravity != b->builtGravity_) {
    if (b->useGravity) {
      rb->setFlags(rb->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      rb->setGravity(world.getGravity());
    } else {
      rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      rb->setGravity(btVector3(0, 0, 0));
    }
    b->builtGravity_ = b->useGravity;
    rb->activate(true);
  }
  if (b->constraints != b->builtConstraints_) {
    b->builtConstraints_ = b->constraints;
    b->ApplyFrozenAxes();
    rb->activate(true);
  }
}

void PhysicsWorldImpl::TearDown(Rigidbody* b) {
  if (!b->body_) return;
  btRigidBody* rb = b->body_;
  if (!b->isKinematic) {
    b->velocity_ = FromBt(rb->getLinearVelocity());
    b->angularVelocity_ = FromBt(rb->getAngularVelocity());
    b->pendingForce_ = FromBt(rb->getTotalForce());
    b->pendingTorque_ = FromBt(rb->getTotalTorque());
  }
  for (Collider* c : b->colliders_) DestroyOwnObject(c);  // its triggers
  world.removeRigidBody(rb);
  delete rb;
  delete b->compound_;
  b->body_ = nullptr;
  b->compound_ = nullptr;
  b->dirty_ = true;
}

void PhysicsWorldImpl::BuildBody(Rigidbody* b) {
  Transform& t = b->object().transform();
  const Vec3 pos = t.position();
  const Quat rot = t.rotation();
  const Quat invRot = glm::inverse(rot);

  b->parts_.clear();
  for (Collider* c : b->colliders_)
    if (c->shape_ && !c->isTrigger) b->parts_.push_back(c);

  if (!b->comSet_) {
    // The volume-weighted middle of the solid parts, in the object's (unscaled) frame.
    Vec3 sum{0, 0, 0};
    float volume = 0;
    for (Collider* c : b->parts_) {
      float v = ShapeVolume(c->builtShape_, c->builtScale_);
      sum += (invRot * (c->WorldPoint(c->center) - pos)) * v;
      volume += v;
    }
    b->com_ = volume > 0 ? sum / volume : Vec3(0);
  }
  const Vec3 comWorld = pos + rot * b->com_;
  const btTransform bodyT = ToBt(comWorld, rot);

  auto relativePose = [&](Collider* c, const Vec3& localPoint) {
    c->bodyLocalPos_ = invRot * (c->WorldPoint(localPoint) - comWorld);
    c->bodyLocalRot_ = invRot * c->object().transform().rotation();
    c->seenChange_ = c->object().transform().changeCount();
  };

  btCollisionShape* shape = nullptr;
  if (b->parts_.size() == 1 && &b->parts_[0]->object() == &b->object() &&
      glm::length(b->parts_[0]->center - b->com_) < 1e-6f) {
    // One shape centred on the centre of mass: Bullet takes it as it is.
    relativePose(b->parts_[0], b->parts_[0]->center);
    shape = b->parts_[0]->shape_;
  } else if (b->parts_.empty()) {
    b->compound_ = new btEmptyShape();
    shape = b->compound_;
  } else {
    auto* compound = new btCompoundShape(b->parts_.size() > 8, int(b->parts_.size()));
    for (Collider* c : b->parts_) {
      relativePose(c, c->center);
      compound->addChildShape(ToBt(c->bodyLocalPos_, c->bodyLocalRot_), c->shape_);
    }
    b->compound_ = compound;
    shape = compound;
  }

  const bool kinematic = b->isKinematic;
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape, btVector3(0, 0, 0));
  info.m_startWorldTransform = bodyT;
  if (!b->parts_.empty()) {
    info.m_friction = b->parts_[0]->friction;
    info.m_restitution = b->parts_[0]->bounciness;
  }
  auto* rb = new btRigidBody(info);
  rb->setUserPointer(b);
  rb->setUserIndex(kBodyObject);
  rb->setSleepingThresholds(kSleepLinear, kSleepAngular);
  b->body_ = rb;
  b->builtMass_ = -1;
  b->builtDrag_ = b->builtAngularDrag_ = -1;
  b->builtGravity_ = true;
  b->builtConstraints_ = RigidbodyConstraints::None;
  if (kinematic) {
    rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb->setActivationState(DISABLE_DEACTIVATION);
    b->builtMass_ = std::max(b->mass, 1e-4f);
  }
  if (!b->useGravity) {
    rb->setFlags(rb->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    rb->setGravity(btVector3(0, 0, 0));
  }
  ApplyBodySettings(b);
  b->builtKinematic_ = kinematic;
  if (kinematic) {
    world.addRigidBody(rb, group::Kinematic, group::Dynamic | group::Sensor | group::Character);
  } else {
    rb->setLinearVelocity(ToBt(b->velocity_));
    rb->setAngularVelocity(ToBt(b->angularVelocity_));
    world.addRigidBody(rb, group::Dynamic, btBroadphaseProxy::AllFilter);
    rb->applyCentralForce(ToBt(b->pendingForce_));
    rb->applyTorque(ToBt(b->pendingTorque_));
    if (b->sleeping_) {
      rb->setLinearVelocity(btVector3(0, 0, 0));
      rb->setAngularVelocity(btVector3(0, 0, 0));
      rb->setActivationState(ISLAND_SLEEPING);
    }
  }
  b->pendingForce_ = b->pendingTorque_ = Vec3(0);
  b->sleeping_ = false;

  // Triggers of the body ride along as objects of their own, blind to the body itself.
  for (Collider* c : b->colliders_) {
    if (!c->shape_ || !c->isTrigger) continue;
    relativePose(c, c->center);
    auto* obj = new btCollisionObject();
    obj->setCollisionShape(c->shape_);
    obj->setWorldTransform(bodyT * ToBt(c->bodyLocalPos_, c->bodyLocalRot_));
    obj->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    obj->setActivationState(DISABLE_DEACTIVATION);
    obj->setIgnoreCollisionCheck(rb, true);
    obj->setUserPointer(c);
    obj->setUserIndex(kColliderObject);
    world.addCollisionObject(obj, group::Sensor, group::Dynamic | group::Static | group::Kinematic | group::Character);
    c->object_ = obj;
  }
  // Wheels hang from fixed spots of the body.
  for (WheelCollider* w : b->wheels_) relativePose(w, w->center);

  b->seenChange_ = t.changeCount();
  b->dirty_ = false;
}

// Moves a body's triggers to where the body now is.
void PhysicsWorldImpl::PlaceAttached(Rigidbody* b) {
  const btTransform& bodyT = b->body_->getWorldTransform();
  for (Collider* c : b->colliders_) {
    if (!c->object_) continue;
    c->object_->setWorldTransform(bodyT * ToBt(c->bodyLocalPos_, c->bodyLocalRot_));
    world.updateSingleAabb(c->object_);
  }
}

// Notices designer changes: fields of colliders and bodies, and children that moved on a body.
void PhysicsWorldImpl::DetectChanges() {
  for (Collider* c : colliders) {
    if (!c->dirty_) {
      if (c->Shape() != c->builtShape_ || c->center != c->builtCenter_ || c->isTrigger != c->builtTrigger_ ||
          c->friction != c->builtFriction_ || c->bounciness != c->builtBounciness_)
        c->dirty_ = true;
    }
    if (c->dirty_) {
      structureDirty = true;
      if (c->body_) c->body_->dirty_ = true;
    } else if (c->body_) {
      if (&c->object() != &c->body_->object() && c->object().transform().changeCount() != c->seenChange_) {
        c->body_->dirty_ = true;
        structureDirty = true;
      }
    } else if (c->object_) {
      MoveOwnObject(c);  // while the collider is at hand
    }
  }
  for (Rigidbody* b : bodies) {
    if (!b->dirty_ && b->body_ && b->isKinematic != b->builtKinematic_) b->dirty_ = true;
    if (b->dirty_) {
      structureDirty = true;
    } else if (b->body_) {
      ApplyBodySettings(b);
    }
  }
}

void PhysicsWorldImpl::Rebuild() {
  if (!structureDirty) return;
  structureDirty = false;
  for (Rigidbody* b : bodies)
    if (b->dirty_) TearDown(b);
  for (Collider* c : colliders) {
    if (!c->dirty_) continue;
    DestroyOwnObject(c);
    delete c->shape_;
    c->builtShape_ = c->Shape();
    c->builtCenter_ = c->center;
    c->builtTrigger_ = c->isTrigger;
    c->builtFriction_ = c->friction;
    c->builtBounciness_ = c->bounciness;
    c->builtScale_ = c->object().transform().lossyScale();
    c->shape_ = MakeShape(c->builtShape_, c->builtScale_);
    c->dirty_ = false;
    if (!c->body_) BuildOwnObject(c);
  }
  for (Rigidbody* b : bodies)
    if (b->dirty_) BuildBody(b);
}

// Bodies whose pose was set from outside since the last step: teleports and kinematic moves.
void PhysicsWorldImpl::SyncPoses() {
  for (Rigidbody* b : bodies) {
    btRigidBody* rb = b->body_;
    if (!rb) continue;
    Transform& t = b->object().transform();
    if (t.changeCount() != b->seenChange_) {
      btTransform T = ToBt(t.position() + t.rotation() * b->com_, t.rotation());
      rb->setWorldTransform(T);
      rb->setInterpolationWorldTransform(T);
      if (b->isKinematic) {
        rb->setLinearVelocity(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
      } else {
        rb->activate(true);
      }
      world.updateSingleAabb(rb);
      PlaceAttached(b);
      b->seenChange_ = t.changeCount();
    }
    if (b->isKinematic && (b->hasMovePosition_ || b->hasMoveRotation_)) {
      // Only the world transform moves: Bullet derives the kinematic body's velocity from it.
      btTransform T = rb->getWorldTransform();
      Quat q = b->hasMoveRotation_ ? b->moveRotation_ : FromBt(T.getRotation());
      Vec3 objPos = b->hasMovePosition_ ? b->movePosition_ : FromBt(T.getOrigin()) - FromBt(T.getRotation()) * b->com_;
      rb->setWorldTransform(ToBt(objPos + q * b->com_, q));
      world.updateSingleAabb(rb);
      PlaceAttached(b);
    }
  }
}

// A static collider, static trigger or character whose transform was set from outside.
void PhysicsWorldImpl::MoveOwnObject(Collider* c) {
  Transform& t = c->object().transform();
  if (t.changeCount() == c->seenChange_) return;
  c->seenChange_ = t.changeCount();
  if (t.lossyScale() != c->builtScale_) {
    c->dirty_ = true;
    structureDirty = true;
    return;
  }
  c->object_->setWorldTransform(ColliderWorldTransform(c));
  world.updateSingleAabb(c->object_);
  if (!IsCharacter(c)) WakeAround(c->object_);
}

void PhysicsWorldImpl::Flush() {
  DetectChanges();  // also moves statics set from outside
  Rebuild();
  SyncPoses();
}

// ---- the step ------------------------------------------------------------------------------

void PhysicsWorldImpl::Step(float dt) {
  if (dt <= 0) return;
  stepDt = dt;
  Flush();
  UpdateWheels(dt);
  world.stepSimulation(dt, 0, dt);
  WriteBack();
  CollectContacts();
  DispatchTriggers();
  DispatchCollisions();
}

void PhysicsWorldImpl::WriteBack() {
  for (Rigidbody* b : bodies) {
    btRigidBody* rb = b->body_;
    if (!rb) continue;
    if (b->isKinematic) {
      if (!b->hasMovePosition_ && !b->hasMoveRotation_) continue;
      b->hasMovePosition_ = b->hasMoveRotation_ = false;
    } else if (!rb->isActive()) {
      continue;
    }
    const btTransform& T = rb->getWorldTransform();
    Quat rot = FromBt(T.getRotation());
    Transform& t = b->object().transform();
    t.SetPositionAndRotation(FromBt(T.getOrigin()) - rot * b->com_, rot);
    b->seenChange_ = t.changeCount();
    if (!b->isKinematic) PlaceAttached(b);
  }
}

void PhysicsWorldImpl::UpdateWheels(float dt) {
  constexpr float kRollingResistance = 0.015f;
  const float g = world.getGravity().length();

  for (Rigidbody* b : bodies) b->groundedWheels_ = 0;
  // A wheel that is driven, or whose inputs changed, wakes its car.
  for (WheelCollider* w : wheels) {
    bool changed = w->motorTorque != w->lastMotor_ || w->brakeTorque != w->lastBrake_ || w->steerAngle != w->lastSteer_;
    w->lastMotor_ = w->motorTorque;
    w->lastBrake_ = w->brakeTorque;
    w->lastSteer_ = w->steerAngle;
    if (w->body_ && w->body_->body_ && !w->body_->isKinematic && (changed || w->motorTorque != 0))
      w->body_->body_->activate(true);
  }

  // Pass 1: suspension.
  for (WheelCollider* w : wheels) {
    Rigidbody* b = w->body_;
    btRigidBody* rb = b ? b->body_ : nullptr;
    if (!rb) {
      w->grounded_ = false;
      continue;
    }
    if (!rb->isActive()) continue;  // a sleeping car keeps its last contact
    const float travel = std::max(w->suspensionDistance, 0.0f);
    const float radius = std::max(w->radius, 0.01f);
    const btTransform& T = rb->getWorldTransform();
    btQuaternion q = T.getRotation() * ToBt(w->bodyLocalRot_);
    btVector3 up = quatRotate(q, btVector3(0, 1, 0));
    btVector3 mount = T * ToBt(w->bodyLocalPos_);
    btVector3 forward = quatRotate(q * btQuaternion(btVector3(0, 1, 0), glm::radians(w->steerAngle)), btVector3(0, 0, 1));
    w->mountWorld_ = FromBt(mount);
    w->upWorld_ = FromBt(up);
    w->forwardWorld_ = FromBt(forward);
    w->sprungMass_ = b->mass / float(std::max<size_t>(1, b->wheels_.size()));

    // The ray starts a radius above the mount, so a wheel pushed past full compression still
    // finds the road.
    btVector3 from = mount + up * radius;
    btVector3 to = mount - up * (travel + radius);
    WheelRay ray(from, to, rb);
    ray.Cast(broadphase);
    if (!ray.hasHit()) {
      w->grounded_ = false;
      w->extension_ = travel;
      w->load_ = 0;
      w->hit_ = WheelHit{};
      w->groundObject_ = nullptr;
      continue;
    }
    const float distance = ray.distance - radius;  // from the mount
    const float extension = distance - radius;  // below zero: pressed past full compression
    const float compression = travel - extension;
    btVector3 normal = ray.normal;
    btVector3 point = from + ray.direction * ray.distance;
    const btRigidBody* ground = btRigidBody::upcast(ray.hitObject);
    btVector3 groundVel = ground && !ground->isStaticObject()
                              ? ground->getVelocityInLocalPoint(point - ground->getCenterOfMassPosition())
                              : btVector3(0, 0, 0);
    btVector3 rel = rb->getVelocityInLocalPoint(point - rb->getCenterOfMassPosition()) - groundVel;
    const float compressionSpeed = -rel.dot(up);
    // The preload carries the car's share of its weight at the target position; the spring
    // and damper work around that point.
    float force = w->sprungMass_ * g + w->spring * (compression - w->targetPosition * travel) +
                  w->damper * compressionSpeed;
    force = std::max(force, 0.0f);

    w->grounded_ = true;
    w->extension_ = std::clamp(extension, 0.0f, travel);
    w->load_ = force;
    w->groundObject_ = ray.hitObject;
    w->hit_.point = FromBt(point);
    w->hit_.normal = FromBt(normal);
    w->hit_.force = force;
    w->hit_.collider = Resolve(ray.hitObject, ray.hitChild);
    ++b->groundedWheels_;

    if (b->isKinematic) continue;
    btVector3 suspension = normal * force;
    rb->applyForce(suspension, point - rb->getCenterOfMassPosition());
    if (ground && !ground->isStaticOrKinematicObject()) {
      auto* g2 = const_cast<btRigidBody*>(ground);
      g2->applyForce(-suspension, point - g2->getCenterOfMassPosition());
      g2->activate(true);
    }
  }

  // Pass 2: tyres and spin.
  for (WheelCollider* w : wheels) {
    Rigidbody* b = w->body_;
    btRigidBody* rb = b ? b->body_ : nullptr;
    if (!rb || !rb->isActive()) continue;
    const float radius = std::max(w->radius, 0.01f);
    const float inertia = std::max(0.5f * w->mass * radius * radius, 0.01f);
    const float brake = std::max(w->brakeTorque, 0.0f);

    if (!w->grounded_ || b->isKinematic) {
      float omega = w->omega_ + w->motorTorque / inertia * dt;
      float loss = (brake + w->wheelDampingRate) / inertia * dt;
      omega = std::abs(omega) <= loss ? 0.0f : omega - std::copysign(loss, omega);
      w->omega_ = omega;
    } else {
      btVector3 n = ToBt(w->hit_.normal);
      btVector3 fw = ToBt(w->forwardWorld_);
      btVector3 f = fw - n * fw.dot(n);
      if (f.length2() < 1e-8f) f = ToBt(w->upWorld_).cross(n);  // wheel on its side
      f.normalize();
      btVector3 s = n.cross(f);  // to the wheel's right
      btVector3 contact = ToBt(w->hit_.point);
      btVector3 apply = contact + ToBt(w->upWorld_) * w->forceAppPointDistance;
      const btRigidBody* ground = btRigidBody::upcast(static_cast<const btCollisionObject*>(w->groundObject_));
      bool groundMoves = ground && !ground->isStaticOrKinematicObject();
      btVector3 groundVel = ground && !ground->isStaticObject()
                                ? ground->getVelocityInLocalPoint(contact - ground->getCenterOfMassPosition())
                                : btVector3(0, 0, 0);
      btVector3 relPoint = contact - rb->getCenterOfMassPosition();
      btVector3 v = rb->getVelocityInLocalPoint(relPoint) - groundVel;
      const float vLong = v.dot(f);
      const float vLat = v.dot(s);
      const float share = 1.0f / float(std::max(1, b->groundedWheels_));
      const float mLong = EffectiveMass(rb, relPoint, f) * share;
      const float mLat = EffectiveMass(rb, relPoint, s) * share;
      const float load = w->load_;

      const float slipX = (w->omega_ * radius - vLong) / std::max(std::abs(vLong), 1.0f);
      const float slipY = std::atan2(std::abs(vLat), std::max(std::abs(vLong), 1.0f));
      const float maxX = w->forwardFriction.Evaluate(std::abs(slipX)) * load;
      const float maxY = w->sidewaysFriction.Evaluate(slipY) * load;

      // Drive pushes; brakes and rolling resistance resist motion but never more than it takes
      // to stop the wheel this step, so a car at rest stays at rest.
      const float drive = w->motorTorque / radius;
      const float resist = brake / radius + kRollingResistance * load;
      // Stopping also takes this wheel's share of the pull of gravity along the road, or a car
      // parked on a slope would creep by what gravity adds in each step.
      const btVector3 gravity = b->useGravity ? world.getGravity() : btVector3(0, 0, 0);
      const float stop = -vLong * mLong / dt - gravity.dot(f) * b->mass * share;
      float fx = drive + std::clamp(stop - drive, -resist, resist);
      float fy = -vLat * mLat / dt - gravity.dot(s) * b->mass * share;
      const float wantX = fx;

      // The friction circle (an ellipse when the two grips differ).
      float ex = maxX > 0 ? fx / maxX : (fx != 0 ? 1e9f : 0.0f);
      float ey = maxY > 0 ? fy / maxY : (fy != 0 ? 1e9f : 0.0f);
      float e = ex * ex + ey * ey;
      bool sliding = e > 1;
      if (sliding) {
        float k = 1.0f / std::sqrt(e);
        fx *= k;
        fy *= k;
      }
      btVector3 tyre = f * fx + s * fy;
      rb->applyForce(tyre, apply - rb->getCenterOfMassPosition());
      if (groundMoves) {
        auto* g2 = const_cast<btRigidBody*>(ground);
        g2->applyForce(-tyre, apply - g2->getCenterOfMassPosition());
        g2->activate(true);
      }

      if (sliding && std::abs(wantX - fx) > 1e-3f) {
        // What the road could not take spins the wheel up (drive) or locks it (brake).
        float omega = w->omega_ + (w->motorTorque - fx * radius) / inertia * dt;
        float lock = brake / inertia * dt;
        omega = std::abs(omega) <= lock ? 0.0f : omega - std::copysign(lock, omega);
        w->omega_ = omega;
      } else {
        w->omega_ = vLong / radius;  // rolling with the road
      }
      w->hit_.forwardDir = FromBt(f);
      w->hit_.sidewaysDir = FromBt(s);
      w->hit_.forwardSlip = slipX;
      w->hit_.sidewaysSlip = std::copysign(slipY, vLat);
    }
    w->rpm_ = w->omega_ * 60.0f / (2.0f * 3.14159265f);
    w->spinDeg_ = std::fmod(w->spinDeg_ + glm::degrees(w->omega_ * dt), 360.0f);
  }
}

// ---- contacts ------------------------------------------------------------------------------

Collider* PhysicsWorldImpl::Resolve(const btCollisionObject* obj, int childIndex) const {
  switch (obj->getUserIndex()) {
    case kColliderObject:
    case kCharacterObject:
      return static_cast<Collider*>(obj->getUserPointer());
    case kBodyObject: {
      auto* b = static_cast<Rigidbody*>(obj->getUserPointer());
      if (b->parts_.empty()) return nullptr;
      size_t i = childIndex < 0 ? 0 : size_t(childIndex);
      return i < b->parts_.size() ? b->parts_[i] : nullptr;
    }
    default:
      return nullptr;
  }
}

void PhysicsWorldImpl::CollectContacts() {
  pairsNow.clear();
  records.clear();
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int n = m->getNumContacts();
    if (n == 0) continue;
    const btCollisionObject* a = m->getBody0();
    const btCollisionObject* b = m->getBody1();
    const bool trigA = !a->hasContactResponse(), trigB = !b->hasContactResponse();
    if (trigA || trigB) {
      for (int k = 0; k < n; ++k) {
        const btManifoldPoint& p = m->getContactPoint(k);
        if (p.getDistance() > 0) continue;
        Collider* ca = Resolve(a, p.m_index0);
        Collider* cb = Resolve(b, p.m_index1);
        if (!ca || !cb) break;
        Collider* trigger = trigA ? ca : cb;
        Collider* other = trigA ? cb : ca;
        pairsNow.push_back({PairKey(trigger->id_, other->id_), trigger, other, trigger->id_, other->id_});
        break;  // a manifold holds one pair of shapes
      }
      continue;
    }
    for (int k = 0; k < n; ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      if (p.getDistance() > kTouchDistance) continue;
      Collider* ca = Resolve(a, p.m_index0);
      Collider* cb = Resolve(b, p.m_index1);
      if (!ca || !cb) continue;
      ContactRecord r;
      r.impulse = p.getAppliedImpulse();
      r.point.separation = p.getDistance();
      // Each pair is kept from the side of its older collider; normals point towards that side.
      if (ca->id_ < cb->id_) {
        r.a = ca, r.b = cb;
        r.point.point = FromBt(p.getPositionWorldOnB());
        r.point.normal = FromBt(p.m_normalWorldOnB);
      } else {
        r.a = cb, r.b = ca;
        r.point.point = FromBt(p.getPositionWorldOnA());
        r.point.normal = -FromBt(p.m_normalWorldOnB);
      }
      r.aId = r.a->id_;
      r.bId = r.b->id_;
      r.key = PairKey(r.aId, r.bId);
      r.point.thisCollider = r.a;
      r.point.otherCollider = r.b;
      records.push_back(r);
    }
  }
  auto byKey = [](const TriggerPair& x, const TriggerPair& y) { return x.key < y.key; };
  std::sort(pairsNow.begin(), pairsNow.end(), byKey);
  pairsNow.erase(std::unique(pairsNow.begin(), pairsNow.end(), [](const TriggerPair& x, const TriggerPair& y) { return x.key == y.key; }),
                 pairsNow.end());
  // Contact records stay in manifold order: with our shapes each pair of colliders has one
  // manifold, so a pair's points are already together.

  // Enter, stay and exit against the pairs of the previous step (both lists are sorted).
  events.clear();
  size_t i = 0, j = 0;
  while (i < pairs.size() || j < pairsNow.size()) {
    if (j == pairsNow.size() || (i < pairs.size() && pairs[i].key < pairsNow[j].key)) {
      events.push_back({EventKind::Exit, pairs[i++]});
    } else if (i == pairs.size() || pairsNow[j].key < pairs[i].key) {
      events.push_back({EventKind::Enter, pairsNow[j]});
      events.push_back({EventKind::Stay, pairsNow[j++]});
    } else {
      events.push_back({EventKind::Stay, pairsNow[j++]});
      ++i;
    }
  }
  pairs.swap(pairsNow);
}

namespace {
bool Receives(const Component* c, const Object& o) { return c->IsAlive() && c->enabled() && o.activeInHierarchy(); }

// A failing receiver is logged the way the engine logs its own calls, and the others still run.
template <class Call>
void Guarded(const char* what, Component* c, Call&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    Log::Error(std::string(what) + " of " + c->TypeName() + " on '" + c->object().name() + "' failed: " + e.what());
  }
}
}  // namespace

void PhysicsWorldImpl::DeliverTrigger(EventKind kind, Collider* trigger, Collider* other) {
  static constexpr const char* kNames[] = {"OnTriggerEnter", "OnTriggerStay", "OnTriggerExit"};
  Object* targets[4];
  Collider* args[4];
  int n = 0;
  auto add = [&](Object* o, Collider* arg) {
    for (int k = 0; k < n; ++k)
      if (targets[k] == o && args[k] == arg) return;
    targets[n] = o;
    args[n] = arg;
    ++n;
  };
  add(&trigger->object(), other);
  if (trigger->body_ && &trigger->body_->object() != &trigger->object()) add(&trigger->body_->object(), other);
  add(&other->object(), trigger);
  if (other->body_ && &other->body_->object() != &other->object()) add(&other->body_->object(), trigger);

  for (int k = 0; k < n; ++k) {
    Object& o = *targets[k];
    for (size_t i = 0; i < o.components().size(); ++i) {
      Component* c = o.components()[i].get();
      if (!Receives(c, o)) continue;
      Collider& other = *args[k];
      Guarded(kNames[int(kind)], c, [&] {
        switch (kind) {
          case EventKind::Enter: c->OnTriggerEnter(other); break;
          case EventKind::Stay: c->OnTriggerStay(other); break;
          case EventKind::Exit: c->OnTriggerExit(other); break;
        }
      });
    }
  }
}

void PhysicsWorldImpl::DispatchTriggers() {
  dispatching = true;
  for (eventCursor = 0; eventCursor < events.size(); ++eventCursor) {
    const TriggerEvent& e = events[eventCursor];
    // Exits of pairs that ended this step; both sides still exist (a removed collider has
    // already been told and dropped from the list).
    if (e.kind != EventKind::Exit && (!Valid(e.pair.trigger, e.pair.triggerId) || !Valid(e.pair.other, e.pair.otherId)))
      continue;
    TriggerEvent copy = e;  // the list may grow while game code runs
    DeliverTrigger(copy.kind, copy.pair.trigger, copy.pair.other);
  }
  events.clear();
  dispatching = false;
}

void PhysicsWorldImpl::ExitPairsOf(Collider* c) {
  auto involves = [c](const TriggerPair& p) { return p.trigger == c || p.other == c; };
  std::vector<TriggerPair> gone;
  for (const TriggerPair& p : pairs)
    if (involves(p)) gone.push_back(p);
  std::erase_if(pairs, involves);
  if (dispatching && eventCursor < events.size()) {
    for (size_t k = eventCursor + 1; k < events.size(); ++k) {
      TriggerEvent& e = events[k];
      if (!involves(e.pair)) continue;
      if (e.kind == EventKind::Exit) {
        gone.push_back(e.pair);  // ended this step anyway: tell it now
      } else if (e.kind == EventKind::Enter) {
        // Began this step but nobody heard of it yet: it never happened for the receivers.
        std::erase_if(gone, [&](const TriggerPair& p) { return p.key == e.pair.key; });
      }
      e.kind = EventKind::Stay;  // stale now: skipped, as c is no longer valid
    }
    // The call being delivered right now reaches all its receivers first; its exit follows.
    const TriggerPair current = events[eventCursor].pair;
    if (events[eventCursor].kind != EventKind::Exit && involves(current)) {
      auto it = std::find_if(gone.begin(), gone.end(), [&](const TriggerPair& p) { return p.key == current.key; });
      if (it != gone.end()) {
        gone.erase(it);
        events.insert(events.begin() + std::ptrdiff_t(eventCursor + 1), TriggerEvent{EventKind::Exit, current});
      }
    }
  }
  for (const TriggerPair& p : gone) DeliverTrigger(EventKind::Exit, p.trigger, p.other);
}

void PhysicsWorldImpl::DispatchCollisions() {
  size_t i = 0;
  while (i < records.size()) {
    size_t j = i + 1;
    while (j < records.size() && records[j].key == records[i].key) ++j;
    const ContactRecord first = records[i];
    if (Valid(first.a, first.aId) && Valid(first.b, first.bId)) {
      contactsA.clear();
      contactsB.clear();
      Vec3 impulse{0, 0, 0};
      for (size_t k = i; k < j; ++k) {
        const ContactPoint& p = records[k].point;
        contactsA.push_back(p);
        ContactPoint flipped = p;
        flipped.normal = -p.normal;
        flipped.point = p.point + p.normal * p.separation;  // on a's surface
        flipped.thisCollider = p.otherCollider;
        flipped.otherCollider = p.thisCollider;
        contactsB.push_back(flipped);
        impulse += p.normal * records[k].impulse;
      }
      auto velocityOf = [](const Collider* c) -> Vec3 {
        if (c->body_ && c->body_->body_) return FromBt(c->body_->body_->getLinearVelocity());
        if (c->object_ && c->object_->getUserIndex() == kCharacterObject)
          return static_cast<const CharacterController*>(c)->velocity();
        return Vec3(0);
      };
      Vec3 va = velocityOf(first.a), vb = velocityOf(first.b);
      Collision forA{first.b, first.b->body_, vb - va, impulse, std::span<const ContactPoint>(contactsA)};
      Collision forB{first.a, first.a->body_, va - vb, -impulse, std::span<const ContactPoint>(contactsB)};

      Object* targets[4];
      const Collision* args[4];
      int n = 0;
      auto add = [&](Object* o, const Collision* arg) {
        for (int k = 0; k < n; ++k)
          if (targets[k] == o) return;
        targets[n] = o;
        args[n] = arg;
        ++n;
      };
      add(&first.a->object(), &forA);
      if (first.a->body_) add(&first.a->body_->object(), &forA);
      add(&first.b->object(), &forB);
      if (first.b->body_) add(&first.b->body_->object(), &forB);
      for (int k = 0; k < n; ++k) {
        Object& o = *targets[k];
        for (size_t ci = 0; ci < o.components().size(); ++ci) {
          Component* c = o.components()[ci].get();
          if (!Receives(c, o)) continue;
          const Collision& collision = *args[k];
          Guarded("OnCollisionStay", c, [&] { c->OnCollisionStay(collision); });
        }
        if (!Valid(first.a, first.aId) || !Valid(first.b, first.bId)) break;
      }
    }
    i = j;
  }
  records.clear();
}

// ---- queries -------------------------------------------------------------------------------

namespace {
struct QueryRay : ExactRay {
  QueryRay(const PhysicsWorldImpl& w, const btVector3& from, const btVector3& to, uint32_t mask, bool triggers,
           std::vector<RaycastHit>* all)
      : ExactRay(from, to, false), w(w), mask(mask), triggers(triggers), all(all) {}
  const PhysicsWorldImpl& w;
  uint32_t mask;
  bool triggers;
  std::vector<RaycastHit>* all;

  bool AcceptObject(const btCollisionObject* obj) override { return triggers || obj->hasContactResponse(); }
  bool AcceptLeaf(const btCollisionObject* obj, int child) override {
    Collider* c = w.Resolve(obj, child);
    return c && (mask & (1u << (uint32_t(c->layer) & 31u)));
  }
  float Report(const btCollisionObject* obj, int child, float d, const btVector3& n) override {
    if (!all) return ExactRay::Report(obj, child, d, n);
    RaycastHit hit;
    hit.collider = w.Resolve(obj, child);
    hit.distance = d;
    hit.point = FromBt(from + direction * d);
    hit.normal = FromBt(n);
    all->push_back(hit);
    return length;  // keep going for the rest
  }
};
}  // namespace

bool PhysicsWorldImpl::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit* closest,
                               std::vector<RaycastHit>* all, uint32_t layerMask, QueryTriggers triggers) {
  constexpr float kFar = 1e5f;  // the broadphase walk needs an end
  float len = glm::length(direction);
  if (len < 1e-9f || !(maxDistance > 0)) return false;
  Flush();
  float reach = std::min(maxDistance, kFar);
  btVector3 from = ToBt(origin);
  btVector3 to = ToBt(origin + direction / len * reach);
  QueryRay ray(*this, from, to, layerMask, triggers == QueryTriggers::Collide, all);
  ray.Cast(broadphase);
  if (all) {
    std::sort(all->begin(), all->end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return !all->empty();
  }
  if (!ray.hasHit()) return false;
  closest->collider = Resolve(ray.hitObject, ray.hitChild);
  closest->distance = ray.distance;
  closest->point = FromBt(from + ray.direction * ray.distance);
  closest->normal = FromBt(ray.normal);
  return closest->collider != nullptr;
}

// ---- PhysicsWorld --------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<PhysicsWorldImpl>(*this)) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::PhysicsStep(float dt) { impl_->Step(dt); }

Vec3 PhysicsWorld::gravity() const { return FromBt(impl_->world.getGravity()); }

void PhysicsWorld::SetGravity(const Vec3& g) {
  impl_->world.setGravity(ToBt(g));
  for (Rigidbody* b : impl_->bodies)
    if (b->body_ && b->useGravity && !b->isKinematic) {
      b->body_->setGravity(ToBt(g));
      b->body_->activate(true);
    }
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit& hit,
                           uint32_t layerMask, QueryTriggers triggers) {
  return impl_->Raycast(origin, direction, maxDistance, &hit, nullptr, layerMask, triggers);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 uint32_t layerMask, QueryTriggers triggers) {
  std::vector<RaycastHit> out;
  impl_->Raycast(origin, direction, maxDistance, nullptr, &out, layerMask, triggers);
  return out;
}

void PhysicsWorld::Flush() { impl_->Flush(); }

size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }
size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }
size_t PhysicsWorld::triggerPairCount() const { return impl_->pairs.size(); }

void PhysicsWorld::Add(Rigidbody* b) {
  if (b->registered_) return;
  b->world_ = this;
  impl_->AddBody(b);
}
void PhysicsWorld::Remove(Rigidbody* b) {
  if (b->registered_ && b->world_ == this) impl_->RemoveBody(b);
}
void PhysicsWorld::Add(Collider* c) {
  if (c->registered_) return;
  c->world_ = this;
  impl_->AddCollider(c);
}
void PhysicsWorld::Remove(Collider* c) {
  if (c->registered_ && c->world_ == this) impl_->RemoveCollider(c);
}

}  // namespace engine
