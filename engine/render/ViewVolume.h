#pragma once
// What a camera can see, as one value the culling code tests boxes against: the six planes of
// its view and, optionally, a distance from its eye beyond which nothing is drawn.
#include "engine/core/Math.h"
#include "engine/render/BoxTree.h"

namespace engine {

class Camera;

struct ViewVolume {
  Vec4 planes[6];  // a point p is inside a plane when dot(xyz, p) + w >= 0
  Vec3 eye{0, 0, 0};
  float range = 0;  // cull distance from the eye; 0: none but the view's far plane
  float ownScale = 1;  // multiplies every renderer's own cull distance (the draw distance setting)

  // From a view-projection matrix (GL clip space) and an eye with its cull distance.
  // `drawDistance` multiplies the range and every renderer's own cull distance.
  static ViewVolume FromMatrix(const Mat4& viewProjection, const Vec3& eye, float range = 0, float drawDistance = 1);
  // The camera's view, with the camera's cull distance.
  static ViewVolume Of(const Camera& camera, float drawDistance = 1);

  // Where a world box lies against the planes and the eye's range. `ownRange` (a renderer's
  // cull distance, 0 for none) shortens the range further.
  Overlap Classify(const Bounds& box, float ownRange = 0) const;
  bool Sees(const Bounds& box, float ownRange = 0) const { return Classify(box, ownRange) != Overlap::Outside; }
  // The shorter of two cull distances, where 0 means none.
  static float Shorter(float a, float b) { return a <= 0 ? b : b <= 0 ? a : (a < b ? a : b); }
};

}  // namespace engine
