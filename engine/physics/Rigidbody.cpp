/*
 * Keeps a body's lasting state in BodyState and mirrors it into a Bullet body while one exists.
 * Getters prefer the Bullet body and fall back to the stored values; setters write the stored
 * value and, where it applies, Bullet's too. Changes of settings or centre of mass are reported to
 * the world's BodySync, or left as dirty flags when there is no world. Forces and torques are not
 * stored: they go through Built(), which flushes pending changes first, and are dropped when it
 * returns null.
 */
#include "engine/physics/Rigidbody.h"

#include <string_view>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/physics/PhysicsWorldImpl.h"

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

// Matches whole names, case included, after trimming spaces only. An empty name matches nothing
// and throws like an unknown one.
RigidbodyConstraints ConstraintFromName(std::string_view n) {
  while (!n.empty() && n.front() == ' ') n.remove_prefix(1);
  while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
  for (const auto& c : kConstraintNames)
    if (c.name == n) return c.value;
  throw FieldError("unknown constraint '" + std::string(n) + "'");
}

// Combines names by their bits: "FreezePositionX | FreezeRotationY" gives 2 | 32 = 34.
RigidbodyConstraints ConstraintsFromText(std::string_view text) {
  RigidbodyConstraints out = RigidbodyConstraints::None;
  size_t start = 0;
  // The test is <= so that a trailing bar still yields a last, empty name, which throws instead of
  // passing unnoticed.
  while (start <= text.size()) {
    size_t bar = text.find('|', start);
    out = out | ConstraintFromName(text.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return out;
}

// World inertia tensor times v, for torques given as angular accelerations.
btVector3 InertiaTimes(const btRigidBody* b, const btVector3& v) {
  const btMatrix3x3& r = b->getWorldTransform().getBasis();
  btVector3 inv = b->getInvInertiaDiagLocal();
  btVector3 local = v * r;  // into the body's frame
  // Dividing by the inverse inertia multiplies by the inertia: an inverse of 0.5 and an
  // acceleration of 3 give a torque of 6. An axis with inverse 0 cannot be turned, so it gets 0
  // rather than a division by zero.
  btVector3 scaled(inv.x() > 0 ? local.x() / inv.x() : 0, inv.y() > 0 ? local.y() / inv.y() : 0,
                   inv.z() > 0 ? local.z() / inv.z() : 0);
  return r * scaled;
}
}  // namespace

void FieldCodec<RigidbodyConstraints>::Set(RigidbodyConstraints& f, const Value& v, FieldContext&) {
  if (v.isInt()) {
    // Bits outside FreezeAll are dropped, so 3 becomes 2 (FreezePositionX) as bit 0 has no meaning
    // here.
    f = RigidbodyConstraints(uint32_t(v.integer())) & RigidbodyConstraints::FreezeAll;
  } else if (v.isText()) {
    f = ConstraintsFromText(v.text());
  } else if (v.isList()) {
    RigidbodyConstraints out = RigidbodyConstraints::None;
    for (const Value& item : v.list()) {
      if (!item.isText()) detail::WrongKind("a constraint name", item);
      out = out | ConstraintsFromText(item.text());
    }
    // Assigned only once the whole list is read, so an unknown name throws with the field
    // unchanged.
    f = out;
  } else {
    detail::WrongKind("constraints (a number, a name or a list of names)", v);
  }
}

// ---- Rigidbody -----------------------------------------------------------------------------

Rigidbody::Rigidbody() : state_(std::make_unique<BodyState>()) {}

Rigidbody::~Rigidbody() {
  // The world must let go here: state_ is freed only after this destructor's body, so the
  // BodyState is still readable during the call.
  if (state_->world) state_->world->Release(this);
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

bool Rigidbody::inWorld() const { return state_->registered; }
const std::vector<Collider*>& Rigidbody::attachedColliders() const { return state_->colliders; }

// The world is kept only while in it: a world goes with its scene.
void Rigidbody::OnAwake() { object().scene().GetOrAddSystem<PhysicsWorld>(); }

void Rigidbody::OnEnable() {
  if (!state_->registered) object().scene().GetOrAddSystem<PhysicsWorld>()->Add(this);
}

void Rigidbody::OnDisable() {
  if (state_->world) state_->world->Remove(this);
}

void Rigidbody::OnDestroy() {
  if (state_->world) state_->world->Remove(this);
}

void Rigidbody::Rejoin() {
  if (!state_->registered && isActiveAndEnabled()) object().scene().GetOrAddSystem<PhysicsWorld>()->Add(this);
}

void Rigidbody::SettingChanged() {
  if (state_->world)
    state_->world->impl().sync.SettingsChanged(this);
  else
    state_->settingsDirty = true;
}

// Returns null outside a world, so callers check the result. The pointer is read again after the
// flush because building can replace the body; don't hold one across a change of settings.
btRigidBody* Rigidbody::Built() const {
  if (!state_->registered || !state_->world) return nullptr;
  // A force right after a change of mass or constraints already meets the changed body.
  if (!state_->body || state_->dirty || state_->settingsDirty) state_->world->Flush();
  return state_->body.get();
}

Vec3 Rigidbody::velocity() const { return state_->body ? FromBt(state_->body->getLinearVelocity()) : state_->velocity; }

void Rigidbody::SetVelocity(const Vec3& v) {
  Vec3 kept = v * FromBt(LinearFactor(constraints));
  state_->velocity = kept;
  // A kinematic body's Bullet velocity is left alone; only the stored value changes.
  if (state_->body && !isKinematic) {
    state_->body->setLinearVelocity(ToBt(kept));
    // Bullet doesn't move a sleeping body, so a new velocity has to wake it; setting zero lets it
    // sleep on.
    if (kept != Vec3(0)) state_->body->activate(true);
  }
}

Vec3 Rigidbody::angularVelocity() const {
  return state_->body ? FromBt(state_->body->getAngularVelocity()) : state_->angularVelocity;
}

void Rigidbody::SetAngularVelocity(const Vec3& w) {
  Vec3 kept = w * FromBt(AngularFactor(constraints));
  state_->angularVelocity = kept;
  if (state_->body && !isKinematic) {
    state_->body->setAngularVelocity(ToBt(kept));
    if (kept != Vec3(0)) state_->body->activate(true);
  }
}

Vec3 Rigidbody::GetPointVelocity(const Vec3& p) const {
  if (btRigidBody* rb = state_->body.get())
    return FromBt(rb->getVelocityInLocalPoint(ToBt(p) - rb->getCenterOfMassPosition()));
  return state_->velocity + glm::cross(state_->angularVelocity, p - worldCenterOfMass());
}

Vec3 Rigidbody::centerOfMass() const {
  // Called for its flush alone, which brings a centre derived from the colliders up to date.
  // Outside a world the last stored value is returned.
  if (!state_->comSet) Built();
  return state_->com;
}

void Rigidbody::SetCenterOfMass(const Vec3& local) {
  state_->com = local;
  state_->comSet = true;
  if (state_->world)
    state_->world->impl().sync.BodyChanged(this);
  else
    state_->dirty = true;
}

void Rigidbody::ResetCenterOfMass() {
  state_->comSet = false;
  if (state_->world)
    state_->world->impl().sync.BodyChanged(this);
  else
    state_->dirty = true;
}

Vec3 Rigidbody::worldCenterOfMass() const {
  // While the body is dirty Bullet still has the old centre, so it is worked out from the
  // transform: at (0, 10, 0), turned 90 degrees about z, a local centre of (1, 0, 0) lies at (0,
  // 11, 0). The object's scale is not applied.
  if (state_->body && !state_->dirty) return FromBt(state_->body->getCenterOfMassPosition());
  const Transform& t = object().transform();
  return t.position() + t.rotation() * state_->com;
}

Vec3 Rigidbody::position() const { return object().transform().position(); }
Quat Rigidbody::rotation() const { return object().transform().rotation(); }

void Rigidbody::MovePosition(const Vec3& p) {
  // Only the target is stored here, so a second call before the step replaces the first. Position
  // and rotation have separate flags, so either can be moved alone.
  if (isKinematic && state_->registered) {
    state_->hasMovePosition = true;
    state_->movePosition = p;
    state_->world->impl().sync.KinematicMove(this);
  } else {
    object().transform().SetPosition(p);
  }
}

void Rigidbody::MoveRotation(const Quat& q) {
  if (isKinematic && state_->registered) {
    state_->hasMoveRotation = true;
    state_->moveRotation = glm::normalize(q);
    state_->world->impl().sync.KinematicMove(this);
  } else {
    object().transform().SetRotation(q);
  }
}

void Rigidbody::Sleep() {
  state_->velocity = state_->angularVelocity = Vec3(0);
  state_->sleeping = true;
  if (state_->body && !isKinematic) {
    // Velocities are cleared as well as the state changed, or the body would carry on at its old
    // speed when woken.
    state_->body->setLinearVelocity(btVector3(0, 0, 0));
    state_->body->setAngularVelocity(btVector3(0, 0, 0));
    state_->body->setActivationState(ISLAND_SLEEPING);
  }
}

void Rigidbody::WakeUp() {
  state_->sleeping = false;
  // The forced form is needed because Bullet's activate() otherwise ignores static and kinematic
  // objects.
  if (state_->body) state_->body->activate(true);
}

bool Rigidbody::IsSleeping() const {
  // Bullet puts resting bodies to sleep by itself, so its own state is asked while there is a
  // body, not the stored flag.
  if (state_->body) return state_->body->getActivationState() == ISLAND_SLEEPING;
  return state_->sleeping;
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
  btRigidBody* b = Built();
  // A zero force returns early so that it doesn't keep a resting body awake.
  if (!b || isKinematic || force == Vec3(0)) return;
  btVector3 f = ToBt(force);
  // Bullet gathers forces until the step but applies impulses to the velocity at once, dividing
  // both by the mass. Multiplying by the mass first cancels that: a VelocityChange of 3 on a mass
  // of 4 is an impulse of 12, and 12 / 4 = 3.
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
  // The offset from the centre of mass, in world axes, is what turns the body: a force of (0, 10,
  // 0) at offset (2, 0, 0) adds a torque of (0, 0, 20).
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
  // The modes that ignore mass need the whole inertia tensor here, not one number, since
  // resistance to turning differs by axis and follows the body's orientation. InertiaTimes cancels
  // the inverse tensor Bullet applies.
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
