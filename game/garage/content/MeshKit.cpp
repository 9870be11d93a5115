/*
 * Turns boxes, beams, extruded outlines and rings into flat-shaded triangles that pile up in one
 * shared mesh, which Build then copies out. Each shape places its corners through a matrix and
 * hands them on with a point inside the solid. Triangle uses that point to settle which way the
 * facet faces, so the shapes need not care about winding. Solids are only appended, never joined
 * or cut, so overlapping ones keep their hidden faces.
 */
#include "game/garage/content/MeshKit.h"

#include <cmath>

namespace game::content {

using engine::Mat4;
using engine::Vec2;
using engine::Vec3;

Mat4 MeshKit::Translate(Vec3 t) { return glm::translate(Mat4(1.0f), t); }
Mat4 MeshKit::Rotate(float degrees, Vec3 axis) { return glm::rotate(Mat4(1.0f), glm::radians(degrees), axis); }

// Slivers with almost no area are dropped, since their normal can't be normalised. The three
// vertices belong to this triangle alone, which keeps the shading flat.
void MeshKit::Triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 inside) {
  Vec3 n = glm::cross(b - a, c - a);
  const float len = glm::length(n);
  if (len < 1e-9f) return;
  n /= len;
  // A normal pointing towards the inside point means the winding is backwards. For (0,0,0),
  // (1,0,0), (0,1,0) with inside (0,0,1) the normal is +z and the dot product -1, so b and c swap.
  if (glm::dot(n, (a + b + c) / 3.0f - inside) < 0) {
    std::swap(b, c);
    n = -n;
  }
  const auto base = uint32_t(mesh_.vertices.size());
  for (const Vec3& p : {a, b, c}) mesh_.vertices.push_back({p, n, {p.x + p.z, p.y}});
  mesh_.indices.insert(mesh_.indices.end(), {base, base + 1, base + 2});
}

// Corners must run round the outline, as the split is along a-c.
void MeshKit::Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 inside) {
  Triangle(a, b, c, inside);
  Triangle(a, c, d, inside);
}

void MeshKit::Box(const Mat4& m, Vec3 size) {
  const Vec3 h = size * 0.5f;
  Vec3 p[8];
  // Bits 0, 1 and 2 of i pick the sign of x, y and z: corner 5 is (+x, -y, +z).
  for (int i = 0; i < 8; ++i)
    p[i] = Vec3(m * engine::Vec4((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z, 1));
  const Vec3 in = Vec3(m * engine::Vec4(0, 0, 0, 1));
  Quad(p[0], p[1], p[3], p[2], in);  // -z
  Quad(p[4], p[5], p[7], p[6], in);  // +z
  Quad(p[0], p[1], p[5], p[4], in);  // -y
  Quad(p[2], p[3], p[7], p[6], in);  // +y
  Quad(p[0], p[2], p[6], p[4], in);  // -x
  Quad(p[1], p[3], p[7], p[5], in);  // +x
}

void MeshKit::Beam(Vec3 a, Vec3 b, float across, float thick) {
  Vec3 axis = b - a;
  const float len = glm::length(axis);
  if (len < 1e-6f) return;
  Vec3 z = axis / len;
  // "Across" follows x (the car's width, a wheel's depth) unless the beam itself runs along x.
  Vec3 hint = std::abs(z.x) > 0.95f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
  // Removing the part of the hint that lies along the beam leaves a perpendicular side axis; a
  // hint nearly parallel to the beam would leave almost nothing to normalise.
  Vec3 x = glm::normalize(hint - z * glm::dot(hint, z));
  Vec3 y = glm::cross(z, x);
  Mat4 m(1.0f);
  m[0] = engine::Vec4(x, 0);
  m[1] = engine::Vec4(y, 0);
  m[2] = engine::Vec4(z, 0);
  m[3] = engine::Vec4((a + b) * 0.5f, 1);
  Box(m, {across, thick, len});
}

void MeshKit::Extrude(const std::vector<Vec2>& zy, const std::function<float(float)>& halfWidth, const Mat4& m) {
  const size_t n = zy.size();
  if (n < 3) return;
  auto at = [&](size_t i, float side) {
    const Vec2 p = zy[i % n];
    return Vec3(m * engine::Vec4(side * halfWidth(p.y), p.y, p.x, 1));
  };
  Vec2 c{0, 0};
  for (const Vec2& p : zy) c += p;
  c /= float(n);
  const Vec3 in = Vec3(m * engine::Vec4(0, c.y, c.x, 1));
  // The caps are fans from corner 0, hence the need for a convex outline.
  for (size_t i = 1; i + 1 < n; ++i) {
    Triangle(at(0, -1), at(i, -1), at(i + 1, -1), in);
    Triangle(at(0, 1), at(i, 1), at(i + 1, 1), in);
  }
  for (size_t i = 0; i < n; ++i) Quad(at(i, -1), at(i + 1, -1), at(i + 1, 1), at(i, 1), in);
}

void MeshKit::Tube(float x0, float x1, float rIn, float rOut, const Mat4& m, int segments, float a0, float a1) {
  const float span = a1 - a0;
  // Facets are shared out by angle: 32 segments over a span of 1 radian give 5.09, rounded up to
  // 6.
  const int steps = std::max(1, int(std::ceil(float(segments) * std::abs(span) / 6.2831853f)));
  const bool full = std::abs(span) > 6.28f;
  auto point = [&](float x, float r, float a) {
    return Vec3(m * engine::Vec4(x, r * std::cos(a), r * std::sin(a), 1));
  };
  const float xm = (x0 + x1) * 0.5f;
  for (int i = 0; i < steps; ++i) {
    const float u = a0 + span * float(i) / float(steps), v = a0 + span * float(i + 1) / float(steps);
    const float mid = (u + v) * 0.5f;
    // Each facet orients itself against a point inside the solid next to it.
    const Vec3 inWall = point(xm, rIn > 0 ? (rIn + rOut) * 0.5f : rOut * 0.5f, mid);
    Quad(point(x0, rOut, u), point(x0, rOut, v), point(x1, rOut, v), point(x1, rOut, u), inWall);
    if (rIn > 0) {
      Quad(point(x0, rIn, u), point(x0, rIn, v), point(x1, rIn, v), point(x1, rIn, u), inWall);
      Quad(point(x0, rIn, u), point(x0, rIn, v), point(x0, rOut, v), point(x0, rOut, u), inWall);
      Quad(point(x1, rIn, u), point(x1, rIn, v), point(x1, rOut, v), point(x1, rOut, u), inWall);
    } else {
      Triangle(point(x0, 0, u), point(x0, rOut, u), point(x0, rOut, v), inWall);
      Triangle(point(x1, 0, u), point(x1, rOut, u), point(x1, rOut, v), inWall);
    }
  }
  if (!full) {
    // Close the ends of a partial ring.
    for (float a : {a0, a1}) {
      // The reference point sits 0.01 radians into the ring from this end, whichever way the span
      // runs.
      const Vec3 in = point(xm, (rIn + rOut) * 0.5f, a + (a == a0 ? 0.01f : -0.01f) * (span > 0 ? 1 : -1));
      Quad(point(x0, rIn, a), point(x1, rIn, a), point(x1, rOut, a), point(x0, rOut, a), in);
    }
  }
}

std::shared_ptr<const engine::Mesh> MeshKit::Build(const std::string& name) { return Build(name, nullptr, 0); }

std::shared_ptr<const engine::Mesh> MeshKit::Build(const std::string& name, std::shared_ptr<const engine::Mesh> coarse,
                                                   float belowPixels) {
  // The mesh is copied, so the kit can go on growing without changing what was already built.
  auto m = std::make_shared<engine::Mesh>(mesh_);
  m->name = name;
  if (coarse) {
    m->coarse = std::move(coarse);
    m->coarseBelowPixels = belowPixels;
  }
  m->MarkChanged();
  return m;
}

}  // namespace game::content
