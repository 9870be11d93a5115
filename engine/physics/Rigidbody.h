#pragma once
// A body moved by the physics world: forces, gravity, contacts. Its shape is made of the colliders
// on its object and below it (down to the next body). Setting the object's transform teleports it.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

class btRigidBody;
class btCollisionShape;

namespace engine {

class PhysicsWorld;
class Collider;
class WheelCollider;

enum class ForceMode {
  Force,           // newtons, over the next step
  Acceleration,    // metres per second squared, whatever the mass
  Impulse,         // newton seconds, at once
  VelocityChange,  // metres per second, at once, whatever the mass
};

// Axes the body may not move along or turn about, in world space.
enum class RigidbodyConstraints : uint32_t {
  None = 0,
  FreezePositionX = 1u << 1,
  FreezePositionY = 1u << 2,
  FreezePositionZ = 1u << 3,
  FreezeRotationX = 1u << 4,
  FreezeRotationY = 1u << 5,
  FreezeRotationZ = 1u << 6,
  FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
  FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
  FreezeAll = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6),
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return RigidbodyConstraints(uint32_t(a) | uint32_t(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return RigidbodyConstraints(uint32_t(a) & uint32_t(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
  return RigidbodyConstraints(~uint32_t(a) & uint32_t(RigidbodyConstraints::FreezeAll));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints f) { return (uint32_t(set) & uint32_t(f)) != 0; }

// Scene files give constraints as a number, a name ("FreezeAll"), names joined by '|', or a list
// of names.
template <>
struct FieldCodec<RigidbodyConstraints> {
  static void Set(RigidbodyConstraints& f, const Value& v, FieldContext&);
  static Value Get(RigidbodyConstraints f) { return int64_t(f); }
};

class Rigidbody : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  // Designer fields; changes take effect at the next physics step.
  float mass = 1;           // kilograms
  float drag = 0;           // linear damping per second
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;  // moved only by its transform and MovePosition / MoveRotation
  RigidbodyConstraints constraints = RigidbodyConstraints::None;

  static void Describe(Fields<Rigidbody>& f);

  // Velocity of the centre of mass (m/s) and angular velocity (rad/s), world space.
  Vec3 velocity() const;
  void SetVelocity(const Vec3& v);
  Vec3 angularVelocity() const;
  void SetAngularVelocity(const Vec3& w);
  Vec3 GetPointVelocity(const Vec3& worldPoint) const;

  // Centre of mass in the object's local space. Until set it follows the colliders (the
  // volume-weighted middle of the solid ones); ResetCenterOfMass returns to that.
  Vec3 centerOfMass() const;
  void SetCenterOfMass(const Vec3& local);
  void ResetCenterOfMass();
  Vec3 worldCenterOfMass() const;

  Vec3 position() const;
  Quat rotation() const;
  // A kinematic body travels to the pose during the next step (pushing what is in the way);
  // any other body is put there at once.
  void MovePosition(const Vec3& p);
  void MoveRotation(const Quat& q);

  void Sleep();
  void WakeUp();
  bool IsSleeping() const;

  void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(const Vec3& localForce, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(const Vec3& force, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
  void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);
  void AddRelativeTorque(const Vec3& localTorque, ForceMode mode = ForceMode::Force);

  void OnAwake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnPhysicsStep() override;

  // Internal.
  bool inWorld() const { return registered_; }
  const std::vector<Collider*>& attachedColliders() const { return colliders_; }

 private:
  friend class PhysicsWorld;
  friend struct PhysicsWorldImpl;

  // The Bullet body, built on demand; null while not in a world.
  btRigidBody* Built() const;
  void ApplyFrozenAxes();

  PhysicsWorld* world_ = nullptr;
  bool registered_ = false;
  bool dirty_ = true;
  btRigidBody* body_ = nullptr;            // owned
  btCollisionShape* compound_ = nullptr;   // owned when the body needs a shape of its own
  std::vector<Collider*> colliders_;       // every collider attached, triggers included
  std::vector<Collider*> parts_;           // compound child index -> collider
  std::vector<WheelCollider*> wheels_;
  int groundedWheels_ = 0;

  Vec3 com_{0, 0, 0};
  bool comSet_ = false;

  // State kept while the Bullet body does not exist (and carried across rebuilds).
  Vec3 velocity_{0, 0, 0}, angularVelocity_{0, 0, 0};
  Vec3 pendingForce_{0, 0, 0}, pendingTorque_{0, 0, 0};
  bool sleeping_ = false;

  // Values the Bullet body mirrors, to notice designer changes.
  float builtMass_ = -1, builtDrag_ = -1, builtAngularDrag_ = -1, builtDt_ = 0;
  bool builtGravity_ = true, builtKinematic_ = false;
  RigidbodyConstraints builtConstraints_ = RigidbodyConstraints::None;
  uint64_t seenChange_ = ~0ull;

  bool hasMovePosition_ = false, hasMoveRotation_ = false;
  Vec3 movePosition_{0, 0, 0};
  Quat moveRotation_{1, 0, 0, 0};
};

}  // namespace engine
