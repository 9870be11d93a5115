#pragma once
// Colliders: the shapes of physics objects. A collider belongs to the nearest Rigidbody on its
// own object or above it and becomes one part of that body's shape; without a body it is static.
// A trigger collider never collides physically: it reports what enters, stays in and leaves it.
#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/physics/ContactListener.h"
#include "engine/physics/Setting.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;
class Collider;
struct ColliderState;

// One point of a touching pair, as seen from the collider that receives the call.
struct ContactPoint {
  Vec3 point{0, 0, 0};   // on the other collider's surface
  Vec3 normal{0, 0, 0};  // from the other collider towards this one
  float separation = 0;  // negative while the shapes overlap
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
};

// A touching pair as seen from one side, handed to ContactListener::OnCollisionStay. Valid during the call only.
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

// Changing a designer field (or a kind's size) rebuilds the collider at the next physics step.
class Collider : public Component, protected SettingOwner {
 public:
  Collider();
  ~Collider() override;

  // Designer fields.
  Setting<bool> isTrigger{this, false};
  Setting<Vec3> center{this, Vec3(0, 0, 0)};  // in the object's local space
  Setting<float> friction{this, 0.6f};
  Setting<float> bounciness{this, 0};
  int layer = 0;  // 0..31; queries filter by a mask of layers

  // World axis-aligned box around the collider at its object's current pose.
  Bounds bounds() const;
  // The nearest enabled Rigidbody on this object or above it; null for a static collider.
  Rigidbody* attachedRigidbody() const;

  void OnAwake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Internal state, kept by the physics world.
  virtual ShapeDesc Shape() const = 0;
  bool inWorld() const;
  uint32_t physicsId() const;
  ColliderState& physicsState() const { return *state_; }
  // After its world went with its scene: an object carried into the next scene joins that
  // scene's world.
  void Rejoin();

 protected:
  // World position of a point given in the object's local space.
  Vec3 WorldPoint(const Vec3& local) const;
  void SettingChanged() override;

 private:
  std::unique_ptr<ColliderState> state_;
};

class BoxCollider : public Collider {
 public:
  Setting<Vec3> size{this, Vec3(1, 1, 1)};
  static void Describe(Fields<BoxCollider>& f);
  ShapeDesc Shape() const override { return {ShapeDesc::Kind::Box, size.get()}; }
};

class SphereCollider : public Collider {
 public:
  Setting<float> radius{this, 0.5f};
  static void Describe(Fields<SphereCollider>& f);
  ShapeDesc Shape() const override { return {ShapeDesc::Kind::Sphere, {radius.get(), 0, 0}}; }
};

class CapsuleCollider : public Collider {
 public:
  Setting<float> radius{this, 0.5f};
  Setting<float> height{this, 2};   // end to end, caps included
  Setting<int> direction{this, 1};  // axis: 0 x, 1 y, 2 z
  static void Describe(Fields<CapsuleCollider>& f);
  ShapeDesc Shape() const override {
    return {ShapeDesc::Kind::Capsule, {radius.get(), height.get(), float(direction.get())}};
  }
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
