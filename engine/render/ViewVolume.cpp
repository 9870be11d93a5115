/*
 * Turns a view-projection matrix into six world-space planes and sorts boxes into outside, partial
 * or inside against them and a sphere around the eye. Classify reads only the stored copies, so a
 * volume has to be built again after its camera moves.
 */
#include "engine/render/ViewVolume.h"

#include <algorithm>

#include "engine/core/Object.h"
#include "engine/render/Camera.h"

namespace engine {

ViewVolume ViewVolume::FromMatrix(const Mat4& vp, const Vec3& eye, float range, float drawDistance) {
  // Clip space keeps -w <= x, y, z <= w; each inequality is a plane in world space made of the
  // matrix's rows (glm stores columns: vp[column][row]).
  auto row = [&](int r) { return Vec4(vp[0][r], vp[1][r], vp[2][r], vp[3][r]); };
  const Vec4 x = row(0), y = row(1), z = row(2), w = row(3);
  ViewVolume v;
  v.planes[0] = w + x;
  v.planes[1] = w - x;
  v.planes[2] = w + y;
  v.planes[3] = w - y;
  v.planes[4] = w + z;
  v.planes[5] = w - z;
  v.eye = eye;
  v.range = range * drawDistance;
  v.ownScale = drawDistance;
  return v;
}

ViewVolume ViewVolume::Of(const Camera& cam, float drawDistance) {
  return FromMatrix(cam.viewProjectionMatrix(), cam.transform().position(), cam.cullDistance, drawDistance);
}

Overlap ViewVolume::Classify(const Bounds& b, float ownRange) const {
  const Vec3 c = b.center(), e = b.extents();
  bool inside = true;
  for (const Vec4& p : planes) {
    const Vec3 n(p);
    // The planes aren't normalised, so only signs matter. reach is the most a corner can add to
    // the centre's value: mid -1 and reach 3 span -4 to 2, a box across the plane.
    const float mid = glm::dot(n, c) + p.w, reach = glm::dot(glm::abs(n), e);
    if (mid + reach < 0) return Overlap::Outside;
    if (mid - reach < 0) inside = false;
  }
  const float r = Shorter(range, ownRange * ownScale);
  if (r > 0) {
    // An eye inside the box gives a zero vector, so range never rejects that box.
    const Vec3 nearest = glm::clamp(eye, b.min, b.max) - eye;
    if (glm::dot(nearest, nearest) > r * r) return Overlap::Outside;
    const Vec3 farthest = glm::max(glm::abs(b.min - eye), glm::abs(b.max - eye));
    if (glm::dot(farthest, farthest) > r * r) inside = false;
  }
  return inside ? Overlap::Inside : Overlap::Partial;
}

}  // namespace engine
