/*
 * Turns collider descriptions into Bullet shapes, volumes and world boxes, and ties each
 * collider's life to its scene's physics world. Enabling adds the collider to the world and
 * disabling or destroying removes it, while setting changes go to the world's sync, or wait as a
 * dirty mark when there is no world. Capsules take their scaled size from one helper, so shape,
 * volume and bounds agree. Bounds come from the transform and the settings, not from Bullet, so
 * they also work outside a world.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PhysicsWorldImpl.h"
#include "engine/physics/WheelCollider.h"

namespace engine {

namespace {
// Lower limit for sizes, so that a zero size or scale still gives a shape with some volume.
constexpr float kMinExtent = 0.001f;

// Capsule axis, radius and end-to-end height after scaling.
void CapsuleDims(const ShapeDesc& s, const Vec3& scale, int& axis, float& r, float& h) {
  // The axis travels as a float in size.z; values outside 0..2 are clamped, so a direction of 7
  // acts as z.
  axis = std::clamp(int(s.size.z), 0, 2);
  Vec3 a = glm::abs(scale);
  // The caps must stay round, so the larger of the two scales across the axis sets the radius.
  float side = axis == 0 ? std::max(a.y, a.z) : axis == 1 ? std::max(a.x, a.z) : std::max(a.x, a.y);
  r = std::max(s.size.x * side, kMinExtent);
  // Height never falls below the two caps. Radius 0.5 and height 2 on the y axis at scale (3, 1,
  // 1) give radius 1.5 and height 3, a plain sphere.
  h = std::max(s.size.y * a[axis], 2 * r);
}
}  // namespace

ShapePtr MakeShape(const ShapeDesc& s, const Vec3& scale) {
  switch (s.kind) {
    case ShapeDesc::Kind::Box: {
      Vec3 half = glm::max(glm::abs(s.size * scale) * 0.5f, Vec3(kMinExtent));
      auto box = std::make_unique<btBoxShape>(ToBt(half));
      // Bullet keeps the margin inside the box; small boxes need a smaller one.
      float smallest = std::min({half.x, half.y, half.z});
      // A half extent of 0.5 keeps 0.04; one of 0.05 gets 0.01.
      box->setMargin(std::min(0.04f, smallest * 0.2f));
      return box;
    }
    case ShapeDesc::Kind::Sphere: {
      Vec3 a = glm::abs(scale);
      // A sphere cannot be stretched, so the largest scale wins; bounds and volume use the same
      // rule.
      return std::make_unique<btSphereShape>(std::max(s.size.x * std::max({a.x, a.y, a.z}), kMinExtent));
    }
    case ShapeDesc::Kind::Capsule: {
      int axis;
      float r, h;
      CapsuleDims(s, scale, axis, r, h);
      // Bullet wants the length between the cap centres, not end to end: height 2 with radius 0.5
      // gives 1. CapsuleDims keeps this from going negative.
      float cylinder = h - 2 * r;
      if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
      if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
      return std::make_unique<btCapsuleShape>(r, cylinder);
    }
    case ShapeDesc::Kind::None:
      break;
  }
  return nullptr;
}

float ShapeVolume(const ShapeDesc& s, const Vec3& scale) {
  switch (s.kind) {
    case ShapeDesc::Kind::Box: {
      Vec3 d = glm::max(glm::abs(s.size * scale), Vec3(kMinExtent));
      return d.x * d.y * d.z;
    }
    case ShapeDesc::Kind::Sphere: {
      Vec3 a = glm::abs(scale);
      float r = std::max(s.size.x * std::max({a.x, a.y, a.z}), kMinExtent);
      return 4.18879f * r * r * r;
    }
    case ShapeDesc::Kind::Capsule: {
      int axis;
      float r, h;
      CapsuleDims(s, scale, axis, r, h);
      // A cylinder plus two half spheres: radius 0.5 and height 2 give 0.785 + 0.524 = 1.309.
      return 3.14159265f * r * r * (h - 2 * r) + 4.18879f * r * r * r;
    }
    case ShapeDesc::Kind::None:
      break;
  }
  return 0;
}

// ---- Collision -----------------------------------------------------------------------------

Object& Collision::object() const { return collider->object(); }
// Like object(), this needs a collider that is set; the default null one must not be asked.
Transform& Collision::transform() const { return collider->object().transform(); }

// ---- Collider ------------------------------------------------------------------------------

Collider::Collider() : state_(std::make_unique<ColliderState>()) {}

// The derived kind is already destroyed here, so nothing called from Release can reach its
// Shape().
Collider::~Collider() {
  if (state_->world) state_->world->Release(this);
}

bool Collider::inWorld() const { return state_->registered; }
uint32_t Collider::physicsId() const { return state_->id; }

// The world is kept only while in it: a world goes with its scene.
void Collider::OnAwake() { object().scene().GetOrAddSystem<PhysicsWorld>(); }

// The registered check keeps a collider from being added twice.
void Collider::OnEnable() {
  if (!state_->registered) object().scene().GetOrAddSystem<PhysicsWorld>()->Add(this);
}

void Collider::OnDisable() {
  if (state_->world) state_->world->Remove(this);
}

void Collider::OnDestroy() {
  if (state_->world) state_->world->Remove(this);
}

// An inactive object is left out here and joins through OnEnable once it is switched on.
void Collider::Rejoin() {
  if (!state_->registered && isActiveAndEnabled()) object().scene().GetOrAddSystem<PhysicsWorld>()->Add(this);
}

// Without a world there is no queue to join, so the flag alone records that the shape must be
// built again.
void Collider::SettingChanged() {
  if (state_->world)
    state_->world->impl().sync.ShapeChanged(this);
  else
    state_->dirty = true;
}

Vec3 Collider::WorldPoint(const Vec3& local) const { return object().transform().TransformPoint(local); }

Rigidbody* Collider::attachedRigidbody() const {
  // While in the world the stored body is the answer, and null then means static. If that body has
  // itself left the world, the search below finds the next one.
  if (state_->registered && state_->world && (!state_->body || StateOf(*state_->body).registered)) return state_->body;
  if (dynamic_cast<const CharacterController*>(this)) return nullptr;
  // Starts at the collider's own object and goes up, so the nearest body wins; dead or disabled
  // ones are passed over.
  for (Object* o = &object(); o; o = o->parent())
    for (auto& comp : o->components())
      if (auto* r = dynamic_cast<Rigidbody*>(comp.get()))
        if (r->IsAlive() && r->enabled()) return r;
  return nullptr;
}

Bounds Collider::bounds() const {
  const Transform& t = object().transform();
  ShapeDesc s = Shape();
  Vec3 c = t.TransformPoint(center);
  Bounds b;
  switch (s.kind) {
    case ShapeDesc::Kind::Box: {
      // The world box around a rotated, scaled box: each world axis sums the absolute
      // projections of the box's half axes.
      glm::mat3 m(t.localToWorldMatrix());
      Vec3 h = s.size * 0.5f;
      Vec3 e{0, 0, 0};
      // A unit cube turned 45 degrees about z gets 0.707 * 0.5 twice on x, so it reaches 0.707
      // either way.
      for (int col = 0; col < 3; ++col) e += glm::abs(m[col]) * std::abs(h[col]);
      b.min = c - e;
      b.max = c + e;
      return b;
    }
    case ShapeDesc::Kind::Sphere: {
      Vec3 a = glm::abs(t.lossyScale());
      float r = s.size.x * std::max({a.x, a.y, a.z});
      b.min = c - Vec3(r);
      b.max = c + Vec3(r);
      return b;
    }
    case ShapeDesc::Kind::Capsule: {
      int axis;
      float r, h;
      CapsuleDims(s, t.lossyScale(), axis, r, h);
      Vec3 dir{0, 0, 0};
      dir[axis] = 1;
      // Upright characters ignore their object's rotation.
      Vec3 world = dynamic_cast<const CharacterController*>(this) ? dir : t.rotation() * dir;
      // Reaches from the centre to a cap's centre; the radius is added afterwards. Radius 0.5 and
      // height 2 lying along x give 0.5, so the box spans 1 either way on x and 0.5 on y and z.
      // The min and max are needed because a rotated axis can point to the negative side.
      Vec3 half = world * (h * 0.5f - r);
      b.min = glm::min(c - half, c + half) - Vec3(r);
      b.max = glm::max(c - half, c + half) + Vec3(r);
      return b;
    }
    case ShapeDesc::Kind::None:
      break;
  }
  // Reached when the description has no shape. A wheel gets a cube of its radius around its
  // current pose, whatever way it faces; anything else shrinks to the point at center.
  if (auto* wheel = dynamic_cast<const WheelCollider*>(this)) {
    Vec3 p;
    Quat q;
    wheel->GetWorldPose(p, q);
    b.min = p - Vec3(wheel->radius);
    b.max = p + Vec3(wheel->radius);
    return b;
  }
  b.min = b.max = c;
  return b;
}

// ---- kinds ---------------------------------------------------------------------------------

void BoxCollider::Describe(Fields<BoxCollider>& f) {
  DescribeColliderFields(f);
  f.Field("size", &BoxCollider::size);
}

void SphereCollider::Describe(Fields<SphereCollider>& f) {
  DescribeColliderFields(f);
  f.Field("radius", &SphereCollider::radius);
}

// The direction is stored as given; it is clamped only when CapsuleDims reads it.
void CapsuleCollider::Describe(Fields<CapsuleCollider>& f) {
  DescribeColliderFields(f);
  f.Field("radius", &CapsuleCollider::radius)
      .Field("height", &CapsuleCollider::height)
      .Field("direction", &CapsuleCollider::direction);
}

}  // namespace engine
