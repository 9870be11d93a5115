#pragma once
// Colliders: the shapes of physics objects. A collider belongs to the nearest Rigidbody on its
// own object or above it and becomes one part of that body's shape; without a body it is static.
// A trigger collider never collides physically: it reports what enters, stays in and leaves it.
#include <cstdint>
#include <span>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Math.h"

class btCollisionShape;
class btCollisionObject;

namespace engine {

class PhysicsWorld;
class Rigidbody;
class Collider;

// One point of a touching pair, as seen from the collider that receives the call.
struct ContactPoint {
  Vec3 point{0, 0, 0};   // on the other collider's surface
  Vec3 normal{0, 0, 0};  // from the other collider towards this one
  float separation = 0;  // negative while the shapes overlap
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// A touching pair as seen from one side, handed to OnCollisionStay. Valid during the call only.
struct Collision {
  Collider* collider = nullptr;    // the other collider
  Rigidbody* rigidbody = nullptr;  // the other collider's body; null when it is static
  Vec3 relativeVelocity{0, 0, 0};  // the other body's velocity minus this one's
  Vec3 impulse{0, 0, 0};           // impulse the step applied to this side
  std::span<const ContactPoint> contacts;
  Object& object() const;
  Transform& transform() const;
};

// What a collider adds to the world, filled by each kind of collider.
struct ShapeDesc {
  enum class Kind : uint8_t { None, Box, Sphere, Capsule } kind = Kind::None;
  Vec3 size{0, 0, 0};  // box: full size; sphere: x radius; capsule: x radius, y height, z axis
  bool operator==(const ShapeDesc&) const = default;
};

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  // Designer fields.
  bool isTrigger = false;
  Vec3 center{0, 0, 0};  // in the object's local space
  float friction = 0.6f;
  float bounciness = 0;
  int layer = 0;  // 0..31; queries filter by a mask of layers

  // World axis-aligned box around the collider at its object's current pose.
  Bounds bounds() const;
  // The nearest enabled Rigidbody on this object or above it; null for a static collider.
  Rigidbody* attachedRigidbody() const;

  void OnAwake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnPhysicsStep() override;

  // Internal state, kept by the physics world.
  virtual ShapeDesc Shape() const = 0;
  bool inWorld() const { return registered_; }
  uint32_t physicsId() const { return id_; }

 protected:
  // World position of a point given in the object's local space.
  Vec3 WorldPoint(const Vec3& local) const;

 private:
  friend class PhysicsWorld;
  friend class CharacterController;
  friend struct PhysicsWorldImpl;

  PhysicsWorld* world_ = nullptr;
  bool registered_ = false;
  bool dirty_ = true;       // the Bullet shape or object must be built again
  uint32_t id_ = 0;         // new at every registration; orders and validates pairs
  Rigidbody* body_ = nullptr;  // body this collider is part of
  btCollisionShape* shape_ = nullptr;   // owned
  btCollisionObject* object_ = nullptr; // owned: static, trigger or character object
  ShapeDesc builtShape_;
  Vec3 builtCenter_{0, 0, 0};
  Vec3 builtScale_{1, 1, 1};
  bool builtTrigger_ = false;
  float builtFriction_ = 0, builtBounciness_ = 0;
  uint64_t seenChange_ = ~0ull;  // the object's transform change count last mirrored
  Vec3 bodyLocalPos_{0, 0, 0};   // pose in the body's centre-of-mass frame
  Quat bodyLocalRot_{1, 0, 0, 0};
};

class BoxCollider : public Collider {
 public:
  Vec3 size{1, 1, 1};
  static void Describe(Fields<BoxCollider>& f);
  ShapeDesc Shape() const override { return {ShapeDesc::Kind::Box, size}; }
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;
  static void Describe(Fields<SphereCollider>& f);
  ShapeDesc Shape() const override { return {ShapeDesc::Kind::Sphere, {radius, 0, 0}}; }
};

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2;   // end to end, caps included
  int direction = 1;  // axis: 0 x, 1 y, 2 z
  static void Describe(Fields<CapsuleCollider>& f);
  ShapeDesc Shape() const override { return {ShapeDesc::Kind::Capsule, {radius, height, float(direction)}}; }
};

// The designer fields every collider shares, for the Describe of each kind.
template <class T>
void DescribeColliderFields(Fields<T>& f) {
  f.Field("isTrigger", &Collider::isTrigger)
      .Field("center", &Collider::center)
      .Field("friction", &Collider::friction)
      .Field("bounciness", &Collider::bounciness)
      .Field("layer", &Collider::layer);
}

}  // namespace engine
