/*
 * Works out where a car is on a path, where to aim and how fast to go, measuring on the ground
 * plane. The class methods share `points`, `loop` and `current`, and reach points through Wrap. A
 * caller sets these, calls Advance to move `current` on, then asks Aim and SpeedAhead, which both
 * start from it.
 */
#include "platform/vehicle/PathFollower.h"

#include <algorithm>
#include <cmath>

namespace platform {

using engine::Flat;
using engine::Vec3;

int PathFollower::Wrap(int i) const {
  const int n = count();
  if (n == 0) return 0;
  // The second modulo brings negatives back into range: -1 on five points gives 4.
  return loop ? ((i % n) + n) % n : std::clamp(i, 0, n - 1);
}

int PathFollower::Nearest(const Vec3& at) const {
  int best = 0;
  float bestD = 1e30f;
  for (int i = 0; i < count(); ++i) {
    float d = glm::length(Flat(points[size_t(i)] - at));
    if (d < bestD) bestD = d, best = i;
  }
  return best;
}

int PathFollower::Advance(const Vec3& at) {
  const int n = count();
  int passed = 0;
  // At most one lap per call, so a loop lying wholly within reach still ends.
  for (int guard = 0; guard < n; ++guard) {
    if (!loop && current >= n - 1 && glm::length(Flat(At(current) - at)) >= reachDistance) break;
    const Vec3 target = At(current), from = At(current - 1);
    bool reached = glm::length(Flat(target - at)) < reachDistance;
    // A negative dot product means the target is behind the car along the leg leading to it. Point
    // 0 of an open path has no such leg.
    if (!reached && passedCounts && (loop || current > 0)) reached = glm::dot(Flat(target - at), Flat(target - from)) < 0;
    if (!reached) break;
    // The last point of an open path stays current.
    if (!loop && current >= n - 1) break;
    current = Wrap(current + 1);
    ++passed;
  }
  return passed;
}

Vec3 AimAlong(std::span<const Vec3> line, const Vec3& at, float ahead) {
  if (line.empty()) return at;
  if (line.size() == 1) return line[0];
  Vec3 from = line[0], to = line[1];
  Vec3 seg = Flat(to - from);
  // The floor avoids dividing by zero when two points coincide.
  float segLen = std::max(glm::length(seg), 1e-3f);
  float s = std::clamp(glm::dot(Flat(at - from), seg) / segLen, 0.0f, segLen) + ahead;
  size_t k = 1;
  // With legs of 10 m, 23 m on lands 3 m into the third leg.
  while (s > segLen && k + 1 < line.size()) {
    s -= segLen;
    from = line[k];
    to = line[k + 1];
    ++k;
    seg = Flat(to - from);
    segLen = std::max(glm::length(seg), 1e-3f);
  }
  return from + seg / segLen * s;
}

Vec3 PathFollower::Aim(const Vec3& at, float ahead) const {
  // The line from the last point through the next few: enough for any look ahead on a path
  // whose points are a few metres apart or more.
  Vec3 line[6];
  const int n = std::min(count(), 6);
  for (int j = 0; j < n; ++j) line[j] = At(current - 1 + j);
  return AimAlong(std::span<const Vec3>(line, size_t(n)), at, ahead);
}

float PathFollower::BendDegrees(int i) const {
  if (count() < 3) return 0;
  Vec3 a = Flat(At(i) - At(i - 1)), b = Flat(At(i + 1) - At(i));
  float la = glm::length(a), lb = glm::length(b);
  if (la < 1e-3f || lb < 1e-3f) return 0;
  // Rounding can push the cosine just past 1, where acos gives NaN.
  return glm::degrees(std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f)));
}

float PathFollower::SpeedAhead(const Vec3& at, float straightSpeed, float cornerSpeed, int bends) const {
  float wanted = straightSpeed;
  float room = glm::length(Flat(At(current) - at));
  for (int j = 0; j < bends; ++j) {
    const int i = current + j;
    const float bend = BendDegrees(i);
    // With 70 and 30, a 45 degree bend gives 50.
    const float bendSpeed = straightSpeed + (cornerSpeed - straightSpeed) * std::clamp(bend / 90.0f, 0.0f, 1.5f);
    // Each metre of room allows 1.2 km/h more, so 20 m adds 24.
    wanted = std::min(wanted, std::max(cornerSpeed * 0.5f, bendSpeed) + room * 1.2f);
    room += glm::length(Flat(At(i + 1) - At(i)));
  }
  return wanted;
}

// The floor on z keeps points behind the car within 90 degrees.
float Bearing(const Vec3& local) { return glm::degrees(std::atan2(local.x, std::max(local.z, 0.1f))); }

float SideShare(const Vec3& local) {
  const float len = glm::length(local);
  return len > 0 ? local.x / len : 0.0f;
}

float BendSpeed(float bendDegrees, float limit, float slowing) {
  return limit * (1 - slowing * std::clamp(bendDegrees / 90.0f, 0.0f, 1.0f));
}

Pedals HoldSpeed(float wanted, float current, float gasBand, float brakeBand, float deadBand) {
  const float error = wanted - current;
  Pedals p;
  // With the default bands and 50 wanted, 46 gives half gas, 53 neither pedal and 57 about 0.47
  // brake.
  p.gas = std::clamp(error / gasBand, 0.0f, 1.0f);
  p.brake = error < -deadBand ? std::clamp(-error / brakeBand, 0.0f, 1.0f) : 0.0f;
  return p;
}

}  // namespace platform
