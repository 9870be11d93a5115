#include "engine/render/OcclusionBuffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {
constexpr float kFar = std::numeric_limits<float>::infinity();
}

void OcclusionBuffer::Begin(const Mat4& viewProjection, float nearDepth) {
  viewProj_ = viewProjection;
  near_ = std::max(nearDepth, 1e-3f);
  depth_.assign(size_t(kWidth * kHeight), kFar);
}

void OcclusionBuffer::AddBox(const Mat4& model) {
  Vec4 c[8];
  for (int i = 0; i < 8; ++i)
    c[i] = viewProj_ * (model * Vec4(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f, 1));
  // The six faces, each as a loop of four corners.
  static constexpr int kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  for (const auto& f : kFaces) {
    const Vec4 face[4] = {c[f[0]], c[f[1]], c[f[2]], c[f[3]]};
    AddFace(face);
  }
}

void OcclusionBuffer::AddFace(const Vec4 (&clip)[4]) {
  // To cell coordinates: x right, y up, 0..kWidth and 0..kHeight across the view.
  Vec2 p[4];
  float inv[4];  // 1 / depth: affine over the screen, so it can be interpolated there
  for (int i = 0; i < 4; ++i) {
    if (clip[i].w < near_) return;  // crosses the near plane: not trusted
    inv[i] = 1.0f / clip[i].w;
    p[i] = {(clip[i].x * inv[i] * 0.5f + 0.5f) * float(kWidth), (clip[i].y * inv[i] * 0.5f + 0.5f) * float(kHeight)};
  }
  // Orient the loop anticlockwise so "inside" is left of every edge.
  float area = 0;
  for (int i = 0; i < 4; ++i) area += p[i].x * p[(i + 1) % 4].y - p[(i + 1) % 4].x * p[i].y;
  if (std::abs(area) < 1e-3f) return;  // edge-on
  if (area < 0) {
    std::swap(p[1], p[3]);
    std::swap(inv[1], inv[3]);
  }
  // 1/depth as a plane over the screen, from three corners.
  const Vec2 e1 = p[1] - p[0], e2 = p[2] - p[0];
  const float det = e1.x * e2.y - e2.x * e1.y;
  if (std::abs(det) < 1e-6f) return;
  const float d1 = inv[1] - inv[0], d2 = inv[2] - inv[0];
  const float ax = (d1 * e2.y - d2 * e1.y) / det, ay = (e1.x * d2 - e2.x * d1) / det;
  auto invAt = [&](float x, float y) { return inv[0] + ax * (x - p[0].x) + ay * (y - p[0].y); };
  auto inside = [&](float x, float y) {
    for (int i = 0; i < 4; ++i) {
      const Vec2 a = p[i], b = p[(i + 1) % 4];
      if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0) return false;
    }
    return true;
  };
  float minX = kFar, minY = kFar, maxX = -kFar, maxY = -kFar;
  for (const Vec2& q : p) minX = std::min(minX, q.x), maxX = std::max(maxX, q.x), minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
  const int x0 = std::max(0, int(std::ceil(minX))), x1 = std::min(kWidth, int(std::floor(maxX)));
  const int y0 = std::max(0, int(std::ceil(minY))), y1 = std::min(kHeight, int(std::floor(maxY)));
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const float fx = float(x), fy = float(y);
      // Covered whole: all four corners inside the (convex) face.
      if (!inside(fx, fy) || !inside(fx + 1, fy) || !inside(fx, fy + 1) || !inside(fx + 1, fy + 1)) continue;
      const float nearestInv = std::min({invAt(fx, fy), invAt(fx + 1, fy), invAt(fx, fy + 1), invAt(fx + 1, fy + 1)});
      if (nearestInv <= 0) continue;
      float& d = depth_[size_t(y * kWidth + x)];
      d = std::min(d, 1.0f / nearestInv);  // the face's farthest depth over the cell
    }
}

bool OcclusionBuffer::Hidden(const Bounds& b) const {
  if (depth_.empty()) return false;
  float minX = kFar, minY = kFar, maxX = -kFar, maxY = -kFar, nearest = kFar;
  for (int i = 0; i < 8; ++i) {
    const Vec4 c = viewProj_ * Vec4(i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y, i & 4 ? b.max.z : b.min.z, 1);
    if (c.w < near_) return false;  // reaches the eye
    const float x = (c.x / c.w * 0.5f + 0.5f) * float(kWidth), y = (c.y / c.w * 0.5f + 0.5f) * float(kHeight);
    minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    nearest = std::min(nearest, c.w);
  }
  const int x0 = std::max(0, int(std::floor(minX))), x1 = std::min(kWidth, int(std::ceil(maxX)));
  const int y0 = std::max(0, int(std::floor(minY))), y1 = std::min(kHeight, int(std::ceil(maxY)));
  if (x0 >= x1 || y0 >= y1) return false;  // off screen: the view's planes decide
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (!(depth_[size_t(y * kWidth + x)] < nearest)) return false;
  return true;
}

int OcclusionBuffer::coveredCells() const {
  return int(std::count_if(depth_.begin(), depth_.end(), [](float d) { return d < kFar; }));
}

}  // namespace engine
