#pragma once
// A walking capsule moved by code, not by forces: Move slides along what it meets, climbs steps
// up to stepOffset and slopes up to slopeLimit; SimpleMove adds gravity. It stays upright.
#include "engine/physics/Collider.h"

namespace engine {

enum class CollisionFlags : uint32_t { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) { return CollisionFlags(uint32_t(a) | uint32_t(b)); }
constexpr bool HasFlag(CollisionFlags set, CollisionFlags f) { return (uint32_t(set) & uint32_t(f)) != 0; }

class CharacterController : public Collider {
 public:
  CharacterController();
  ~CharacterController() override;

  // Designer fields (center comes from Collider).
  Setting<float> height{this, 2};
  Setting<float> radius{this, 0.5f};
  float slopeLimit = 45;  // degrees
  float stepOffset = 0.3f;
  float skinWidth = 0.08f;
  float minMoveDistance = 0.001f;

  static void Describe(Fields<CharacterController>& f);
  ShapeDesc Shape() const override;

  // Moves by motion (world units) and reports what it touched on the way.
  CollisionFlags Move(const Vec3& motion);
  // Moves at speed (m/s, y ignored) for this frame's time, falling under gravity; true when grounded.
  bool SimpleMove(const Vec3& speed);

  bool isGrounded() const { return grounded_; }
  Vec3 velocity() const { return velocity_; }
  CollisionFlags collisionFlags() const { return flags_; }

 private:
  bool grounded_ = false;
  Vec3 velocity_{0, 0, 0};
  float fallSpeed_ = 0;
  CollisionFlags flags_ = CollisionFlags::None;
};

}  // namespace engine
