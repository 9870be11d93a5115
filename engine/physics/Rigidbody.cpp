#include "engine/physics/Rigidbody.h"

#include <string_view>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/physics/BulletWorld.h"

namespace engine {

// ---- constraints in scene files ------------------------------------------------------------

namespace {
struct ConstraintName {
  std::string_view name;
  RigidbodyConstraints value;
};
constexpr ConstraintName kConstraintNames[] = {
    {"None", RigidbodyConstraints::None},
    {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
    {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
    {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
    {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
    {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
    {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
    {"FreezePosition", RigidbodyConstraints::FreezePosition},
    {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
    {"FreezeAll", RigidbodyConstraints::FreezeAll},
};

RigidbodyConstraints ConstraintFromName(std::string_view n) {
  while (!n.empty() && n.front() == ' ') n.remove_prefix(1);
  while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
  for (const auto& c : kConstraintNames)
    if (c.name == n) return c.value;
  throw FieldError("unknown constraint '" + std::string(n) + "'");
}

RigidbodyConstraints ConstraintsFromText(std::string_view text) {
  RigidbodyConstraints out = RigidbodyConstraints::None;
  size_t start = 0;
  while (start <= text.size()) {
    size_t bar = text.find('|', start);
    out = out | ConstraintFromName(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return out;
}

btVector3 LinearFactor(RigidbodyConstraints c) {
  return btVector3(HasFlag(c, RigidbodyConstraints::FreezePositionX) ? 0 : 1,
                   HasFlag(c, RigidbodyConstraints::FreezePositionY) ? 0 : 1,
                   HasFlag(c, RigidbodyConstraints::FreezePositionZ) ? 0 : 1);
}
btVector3 AngularFactor(RigidbodyConstraints c) {
  return btVector3(HasFlag(c, RigidbodyConstraints::FreezeRotationX) ? 0 : 1,
                   HasFlag(c, RigidbodyConstraints::FreezeRotationY) ? 0 : 1,
                   HasFlag(c, RigidbodyConstraints::FreezeRotationZ) ? 0 : 1);
}

// World inertia tensor times v, for torques given as angular accelerations.
btVector3 InertiaTimes(const btRigidBody* b, const btVector3& v) {
  const btMatrix3x3& r = b->getWorldTransform().getBasis();
  btVector3 inv = b->getInvInertiaDiagLocal();
  btVector3 local = v * r;  // into the body's frame
  btVector3 scaled(inv.x() > 0 ? local.x() / inv.x() : 0, inv.y() > 0 ? local.y() / inv.y() : 0,
                   inv.z() > 0 ? local.z() / inv.z() : 0);
  return r * scaled;
}
}  // namespace

void FieldCodec<RigidbodyConstraints>::Set(RigidbodyConstraints& f, const Value& v, FieldContext&) {
  if (v.isInt()) {
    f = RigidbodyConstraints(uint32_t(v.integer())) & RigidbodyConstraints::FreezeAll;
  } else if (v.isText()) {
    f = ConstraintsFromText(v.text());
  } else if (v.isList()) {
    RigidbodyConstraints out = RigidbodyConstraints::None;
    for (const Value& item : v.list()) {
      if (!item.isText()) detail::WrongKind("a constraint name", item);
      out = out | ConstraintsFromText(item.text());
    }
    f = out;
  } else {
    detail::WrongKind("constraints (a number, a name or a list of names)", v);
  }
}

// ---- Rigidbody -----------------------------------------------------------------------------

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
  if (world_ && registered_) world_->Remove(this);
}

void Rigidbody::Describe(Fields<Rigidbody>& f) {
  f.Field("mass", &Rigidbody::mass)
      .Field("drag", &Rigidbody::drag)
      .Field("angularDrag", &Rigidbody::angularDrag)
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("isKinematic", &Rigidbody::isKinematic)
      .Field("constraints", &Rigidbody::constraints)
      .ReadOnly("velocity", &Rigidbody::velocity)
      .ReadOnly("angularVelocity", &Rigidbody::angularVelocity);
}

void Rigidbody::OnAwake() {
  if (!world_) world_ = object().scene().GetOrAddSystem<PhysicsWorld>();
}

void Rigidbody::OnEnable() {
  if (!world_) world_ = object().scene().GetOrAddSystem<PhysicsWorld>();
  if (!registered_) world_->Add(this);
}

void Rigidbody::OnDisable() {
  if (world_ && registered_) world_->Remove(this);
}

void Rigidbody::OnDestroy() {
  if (world_ && registered_) world_->Remove(this);
}

void Rigidbody::OnPhysicsStep() {
  if (!registered_ && isActiveAndEnabled()) {
    world_ = object().scene().GetOrAddSystem<PhysicsWorld>();
    world_->Add(this);
  }
}

btRigidBody* Rigidbody::Built() const {
  if (!registered_ || !world_) return nullptr;
  if (!body_ || dirty_) world_->Flush();
  return body_;
}

void Rigidbody::ApplyFrozenAxes() {
  btVector3 lin = LinearFactor(constraints), ang = AngularFactor(constraints);
  velocity_ *= FromBt(lin);
  angularVelocity_ *= FromBt(ang);
  if (body_) {
    body_->setLinearFactor(lin);
    body_->setAngularFactor(ang);
    body_->setLinearVelocity(body_->getLinearVelocity() * lin);
    body_->setAngularVelocity(body_->getAngularVelocity() * ang);
  }
}

Vec3 Rigidbody::velocity() const { return body_ ? FromBt(body_->getLinearVelocity()) : velocity_; }

void Rigidbody::SetVelocity(const Vec3& v) {
  Vec3 kept = v * FromBt(LinearFactor(constraints));
  velocity_ = kept;
  if (body_ && !isKinematic) {
    body_->setLinearVelocity(ToBt(kept));
    if (kept != Vec3(0)) body_->activate(true);
  }
}

Vec3 Rigidbody::angularVelocity() const { return body_ ? FromBt(body_->getAngularVelocity()) : angularVelocity_; }

void Rigidbody::SetAngularVelocity(const Vec3& w) {
  Vec3 kept = w * FromBt(AngularFactor(constraints));
  angularVelocity_ = kept;
  if (body_ && !isKinematic) {
    body_->setAngularVelocity(ToBt(kept));
    if (kept != Vec3(0)) body_->activate(true);
  }
}

Vec3 Rigidbody::GetPointVelocity(const Vec3& p) const {
  if (body_) return FromBt(body_->getVelocityInLocalPoint(ToBt(p) - body_->getCenterOfMassPosition()));
  return velocity_ + glm::cross(angularVelocity_, p - worldCenterOfMass());
}

Vec3 Rigidbody::centerOfMass() const {
  if (!comSet_) Built();
  return com_;
}

void Rigidbody::SetCenterOfMass(const Vec3& local) {
  com_ = local;
  comSet_ = true;
  dirty_ = true;
  if (world_) world_->impl().structureDirty = true;
}

void Rigidbody::ResetCenterOfMass() {
  comSet_ = false;
  dirty_ = true;
  if (world_) world_->impl().structureDirty = true;
}

Vec3 Rigidbody::worldCenterOfMass() const {
  if (body_ && !dirty_) return FromBt(body_->getCenterOfMassPosition());
  const Transform& t = object().transform();
  return t.position() + t.rotation() * com_;
}

Vec3 Rigidbody::position() const { return object().transform().position(); }
Quat Rigidbody::rotation() const { return object().transform().rotation(); }

void Rigidbody::MovePosition(const Vec3& p) {
  if (isKinematic && registered_) {
    hasMovePosition_ = true;
    movePosition_ = p;
  } else {
    object().transform().SetPosition(p);
  }
}

void Rigidbody::MoveRotation(const Quat& q) {
  if (isKinematic && registered_) {
    hasMoveRotation_ = true;
    moveRotation_ = glm::normalize(q);
  } else {
    object().transform().SetRotation(q);
  }
}

void Rigidbody::Sleep() {
  velocity_ = angularVelocity_ = Vec3(0);
  sleeping_ = true;
  if (body_ && !isKinematic) {
    body_->setLinearVelocity(btVector3(0, 0, 0));
    body_->setAngularVelocity(btVector3(0, 0, 0));
    body_->setActivationState(ISLAND_SLEEPING);
  }
}

void Rigidbody::WakeUp() {
  sleeping_ = false;
  if (body_) body_->activate(true);
}

bool Rigidbody::IsSleeping() const {
  if (body_) return body_->getActivationState() == ISLAND_SLEEPING;
  return sleeping_;
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
  btRigidBody* b = Built();
  if (!b || isKinematic || force == Vec3(0)) return;
  btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force: b->applyCentralForce(f); break;
    case ForceMode::Acceleration: b->applyCentralForce(f * b->getMass()); break;
    case ForceMode::Impulse: b->applyCentralImpulse(f); break;
    case ForceMode::VelocityChange: b->applyCentralImpulse(f * b->getMass()); break;
  }
  b->activate(true);
}

void Rigidbody::AddRelativeForce(const Vec3& localForce, ForceMode mode) { AddForce(rotation() * localForce, mode); }

void Rigidbody::AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode) {
  btRigidBody* b = Built();
  if (!b || isKinematic || force == Vec3(0)) return;
  btVector3 f = ToBt(force);
  btVector3 rel = ToBt(worldPoint) - b->getCenterOfMassPosition();
  switch (mode) {
    case ForceMode::Force: b->applyForce(f, rel); break;
    case ForceMode::Acceleration: b->applyForce(f * b->getMass(), rel); break;
    case ForceMode::Impulse: b->applyImpulse(f, rel); break;
    case ForceMode::VelocityChange: b->applyImpulse(f * b->getMass(), rel); break;
  }
  b->activate(true);
}

void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode) {
  btRigidBody* b = Built();
  if (!b || isKinematic || torque == Vec3(0)) return;
  btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force: b->applyTorque(t); break;
    case ForceMode::Acceleration: b->applyTorque(InertiaTimes(b, t)); break;
    case ForceMode::Impulse: b->applyTorqueImpulse(t); break;
    case ForceMode::VelocityChange: b->applyTorqueImpulse(InertiaTimes(b, t)); break;
  }
  b->activate(true);
}

void Rigidbody::AddRelativeTorque(const Vec3& localTorque, ForceMode mode) { AddTorque(rotation() * localTorque, mode); }

}  // namespace engine
