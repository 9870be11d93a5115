#include "engine/core/Math.h"

#include <cmath>

namespace engine {

Quat AngleAxis(float degrees, const Vec3& axis) {
  return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

Quat QuatFromEuler(const Vec3& d) {
  // z first, then x, then y: the yaw-pitch-roll order game designers expect.
  return AngleAxis(d.y, {0, 1, 0}) * AngleAxis(d.x, {1, 0, 0}) * AngleAxis(d.z, {0, 0, 1});
}

static float Wrap360(float a) {
  a = std::fmod(a, 360.0f);
  if (a < 0) a += 360.0f;
  if (a >= 360.0f - 1e-4f) a = 0;
  return a;
}

Vec3 EulerFromQuat(const Quat& qIn) {
  Quat q = glm::normalize(qIn);
  // Inverse of Y * X * Z.
  Mat4 m = glm::mat4_cast(q);
  // Row 1, column 2 of Y * X * Z is -sin(x); glm indexes [column][row].
  float sx = glm::clamp(-m[2][1], -1.0f, 1.0f);
  float x = std::asin(sx);
  float y, z;
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

bool Bounds::Contains(const Vec3& p) const {
  return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
}

bool Bounds::Intersects(const Bounds& o) const {
  return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y &&
         min.z <= o.max.z && max.z >= o.min.z;
}

void Bounds::Encapsulate(const Vec3& p) {
  min = glm::min(min, p);
  max = glm::max(max, p);
}

Bounds Bounds::Transformed(const Mat4& m) const {
  // Centre and extents: the new extents are the absolute matrix applied to the old ones.
  Vec3 c = Vec3(m * Vec4(center(), 1));
  Vec3 e = extents();
  Vec3 ne{0, 0, 0};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) ne[row] += std::abs(m[col][row]) * e[col];
  return {c - ne, c + ne};
}

}  // namespace engine
