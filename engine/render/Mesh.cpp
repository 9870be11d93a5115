#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace engine {

void Mesh::RecalculateBounds() {
  if (vertices.empty()) {
    bounds_ = {};
    return;
  }
  constexpr float inf = std::numeric_limits<float>::infinity();
  Bounds b{{inf, inf, inf}, {-inf, -inf, -inf}};
  for (const auto& v : vertices) b.Encapsulate(v.position);
  bounds_ = b;
}

SubMesh Mesh::subMesh(size_t i) const {
  if (subMeshes.empty()) return {0, static_cast<uint32_t>(indices.size())};
  return i < subMeshes.size() ? subMeshes[i] : SubMesh{};
}

namespace {

constexpr float kPi = 3.14159265358979f;

void AddQuad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
  // a, b, c, d go round the face so that cross(b - a, c - a) is along n.
  auto base = static_cast<uint32_t>(m.vertices.size());
  m.vertices.push_back({a, n, {0, 0}});
  m.vertices.push_back({b, n, {0, 1}});
  m.vertices.push_back({c, n, {1, 1}});
  m.vertices.push_back({d, n, {1, 0}});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Four corners of the face of the unit box that faces n, ordered for AddQuad.
void BoxFace(Mesh& m, Vec3 n) {
  Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
  Vec3 v = glm::cross(n, u);  // so that cross(u, v) == n
  Vec3 c = n * 0.5f;
  u *= 0.5f;
  v *= 0.5f;
  // Corners c - u - v, c + u - v ... arranged so that cross(b - a, c - a) == n.
  AddQuad(m, c - u - v, c + u - v, c + u + v, c - u + v, n);
}

std::shared_ptr<Mesh> MakeBox() {
  auto m = std::make_shared<Mesh>();
  m->name = "box";
  for (Vec3 n : {Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(0, 1, 0), Vec3(0, -1, 0), Vec3(0, 0, 1), Vec3(0, 0, -1)})
    BoxFace(*m, n);
  m->solidBox = true;
  return m;
}

std::shared_ptr<Mesh> MakePlane() {
  auto m = std::make_shared<Mesh>();
  m->name = "plane";
  AddQuad(*m, {-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, {0, 1, 0});
  return m;
}

std::shared_ptr<Mesh> MakeQuad() {
  auto m = std::make_shared<Mesh>();
  m->name = "quad";
  AddQuad(*m, {-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0, -1});
  return m;
}

std::shared_ptr<Mesh> MakeCylinder(int segments = 20) {
  auto m = std::make_shared<Mesh>();
  m->name = "cylinder";
  const float r = 0.5f, h = 1.0f;
  // Side: a ring of quads with smooth normals.
  for (int i = 0; i <= segments; ++i) {
    float a = 2 * kPi * float(i) / float(segments);
    Vec3 n{std::cos(a), 0, std::sin(a)};
    float u = float(i) / float(segments);
    m->vertices.push_back({n * r + Vec3(0, -h, 0), n, {u, 0}});
    m->vertices.push_back({n * r + Vec3(0, h, 0), n, {u, 1}});
  }
  for (int i = 0; i < segments; ++i) {
    uint32_t b0 = 2 * i, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
    // cross(t0 - b0, b1 - b0) points outward for angles running from +x towards +z.
    m->indices.insert(m->indices.end(), {b0, t0, t1, b0, t1, b1});
  }
  // Caps: fans around a centre vertex.
  for (float side : {1.0f, -1.0f}) {
    Vec3 n{0, side, 0};
    auto centre = static_cast<uint32_t>(m->vertices.size());
    m->vertices.push_back({{0, side * h, 0}, n, {0.5f, 0.5f}});
    for (int i = 0; i <= segments; ++i) {
      float a = 2 * kPi * float(i) / float(segments);
      Vec3 p{std::cos(a) * r, side * h, std::sin(a) * r};
      m->vertices.push_back({p, n, {0.5f + p.x, 0.5f + p.z}});
    }
    for (int i = 0; i < segments; ++i) {
      uint32_t a = centre + 1 + i, b = a + 1;
      if (side > 0)
        m->indices.insert(m->indices.end(), {centre, b, a});
      else
        m->indices.insert(m->indices.end(), {centre, a, b});
    }
  }
  return m;
}

std::shared_ptr<Mesh> MakeSphere(int rings = 12, int segments = 20) {
  auto m = std::make_shared<Mesh>();
  m->name = "sphere";
  const float r = 0.5f;
  for (int y = 0; y <= rings; ++y) {
    float v = float(y) / float(rings);
    float phi = v * kPi;  // 0 at the bottom pole
    for (int x = 0; x <= segments; ++x) {
      float u = float(x) / float(segments);
      float theta = u * 2 * kPi;
      Vec3 n{std::sin(phi) * std::cos(theta), -std::cos(phi), std::sin(phi) * std::sin(theta)};
      m->vertices.push_back({n * r, n, {u, v}});
    }
  }
  const uint32_t row = segments + 1;
  for (int y = 0; y < rings; ++y)
    for (int x = 0; x < segments; ++x) {
      uint32_t a = y * row + x, b = a + row, c = b + 1, d = a + 1;
      // Same orientation as the cylinder side: up the ring, then round from +x towards +z.
      m->indices.insert(m->indices.end(), {a, b, c, a, c, d});
    }
  return m;
}

std::map<std::string, std::shared_ptr<const Mesh>>& Primitives() {
  static std::map<std::string, std::shared_ptr<const Mesh>> all = [] {
    std::map<std::string, std::shared_ptr<const Mesh>> p;
    auto cylinder = MakeCylinder(), sphere = MakeSphere();
    auto coarseCylinder = MakeCylinder(10), middleSphere = MakeSphere(8, 14), coarseSphere = MakeSphere(6, 10),
         tinySphere = MakeSphere(4, 6);
    for (auto m : {coarseCylinder, middleSphere, coarseSphere, tinySphere}) m->RecalculateBounds();
    cylinder->coarse = coarseCylinder;
    // Each level keeps its outline within about a pixel of a true circle down to the size where
    // the next takes over (a tree crown near the road is a hundred pixels or so).
    sphere->coarse = middleSphere;
    sphere->coarseBelowPixels = 128;
    middleSphere->coarse = coarseSphere;
    // A tree crown a few pixels wide needs no more than a rough ball.
    coarseSphere->coarse = tinySphere;
    coarseSphere->coarseBelowPixels = 16;
    for (auto m : {MakeBox(), cylinder, sphere, MakePlane(), MakeQuad()}) {
      m->RecalculateBounds();
      p[m->name] = m;
    }
    return p;
  }();
  return all;
}

}  // namespace

std::shared_ptr<const Mesh> Mesh::Primitive(const std::string& name) {
  auto& all = Primitives();
  auto it = all.find(name);
  return it == all.end() ? nullptr : it->second;
}

std::vector<std::string> Mesh::PrimitiveNames() {
  std::vector<std::string> out;
  for (auto& [n, _] : Primitives()) out.push_back(n);
  return out;
}

}  // namespace engine
