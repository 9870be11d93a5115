#pragma once
// A small depth picture of the big solid boxes near the eye (a city's buildings), drawn on the
// CPU, against which the boxes of farther static chunks are tested: in a street lined with
// buildings most of the city lies behind them, and a chunk found wholly behind is not drawn at
// all (its triangles would cost the rasteriser even where the depth test throws their pixels
// away). Conservative both ways: a cell counts as covered only where a face covers it whole, at
// the face's farthest depth over the cell; a box is hidden only when every cell its screen
// rectangle touches is covered nearer than the box's nearest corner.
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class OcclusionBuffer {
 public:
  static constexpr int kWidth = 160, kHeight = 90;

  // Starts a picture for this view (GL clip space); `nearDepth`: faces and boxes reaching closer
  // than this to the eye are not trusted (they cross the near plane).
  void Begin(const Mat4& viewProjection, float nearDepth);
  // A solid box: the unit cube (-0.5..0.5 on each axis) under `model`.
  void AddBox(const Mat4& model);
  // Whether a world box lies wholly behind what was added.
  bool Hidden(const Bounds& box) const;
  int coveredCells() const;  // tests

 private:
  void AddFace(const Vec4 (&clip)[4]);
  Mat4 viewProj_{1};
  float near_ = 0.1f;
  std::vector<float> depth_;  // per cell: the farthest depth (clip w) of what covers it whole
};

}  // namespace engine
