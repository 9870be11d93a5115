#pragma once
// A body moved by the physics world: forces, gravity, contacts. Its shape is made of the colliders
// on its object and below it (down to the next body). Setting the object's transform teleports it.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/physics/Setting.h"

class btRigidBody;

namespace engine {

class PhysicsWorld;
class Collider;
class WheelCollider;
struct BodyState;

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

class Rigidbody : public Component, protected SettingOwner {
 public:
  Rigidbody();
  ~Rigidbody() override;

  // Designer fields; changes take effect at the next physics step.
  Setting<float> mass{this, 1};  // kilograms
  Setting<float> drag{this, 0};  // linear damping per second
  Setting<float> angularDrag{this, 0.05f};
  Setting<bool> useGravity{this, true};
  Setting<bool> isKinematic{this, false};  // moved only by its transform and MovePosition / MoveRotation
  Setting<RigidbodyConstraints> constraints{this, RigidbodyConstraints::None};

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

  // Internal.
  bool inWorld() const;
  const std::vector<Collider*>& attachedColliders() const;
  BodyState& physicsState() const { return *state_; }
  // After its world went with its scene: an object carried into the next scene joins that
  // scene's world.
  void Rejoin();

 protected:
  void SettingChanged() override;

 private:
  // The Bullet body, built on demand; null while not in a world.
  btRigidBody* Built() const;
  std::unique_ptr<BodyState> state_;
};

}  // namespace engine
