#pragma once
// The engine's maths types. Game code uses these names, never GLM's directly.
#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;  // glm order: w, x, y, z in the constructor; fields x, y, z, w
using Mat4 = glm::mat4;

// Colour: four floats red, green, blue, alpha, nominally 0..1.
struct Color {
  float r = 0, g = 0, b = 0, a = 0;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Green() { return {0, 1, 0, 1}; }
  static constexpr Color Blue() { return {0, 0, 1, 1}; }
  bool operator==(const Color&) const = default;
};

// An axis-aligned box in world or local space.
struct Bounds {
  Vec3 min{0, 0, 0}, max{0, 0, 0};
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
  Vec3 extents() const { return (max - min) * 0.5f; }
  bool Contains(const Vec3& p) const;
  bool Intersects(const Bounds& o) const;
  void Encapsulate(const Vec3& p);
  // The box around this box after a transform (its eight corners moved).
  Bounds Transformed(const Mat4& m) const;
};

inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};  // left-handed: +z forward, +x right, +y up
inline constexpr Vec3 kRight{1, 0, 0};

// The vector laid on the ground plane (y dropped): headings and distances along the road.
inline Vec3 Flat(Vec3 v) {
  v.y = 0;
  return v;
}

// Rotation from Euler angles in degrees, applied z, then x, then y (yaw last).
Quat QuatFromEuler(const Vec3& degrees);
Vec3 EulerFromQuat(const Quat& q);  // degrees, each in [0, 360)
Quat AngleAxis(float degrees, const Vec3& axis);

}  // namespace engine
