#pragma once
// Triangle meshes: the built-in primitives and meshes that content code generates.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

struct Vertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
};

// A range of indices drawn with one material slot.
struct SubMesh {
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

class Mesh {
 public:
  std::string name;
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;  // triangles a, b, c with cross(b - a, c - a) pointing out of the front
  std::vector<SubMesh> subMeshes;  // empty: one range over every index
  // A version with fewer triangles, drawn instead when the mesh covers few pixels; null for none.
  std::shared_ptr<const Mesh> coarse;
  float coarseBelowPixels = 64;  // the projected size (bounding sphere diameter) that switches
  // It hides whatever the unit box around its origin hides (the box; a building's walls under a
  // roof): the occlusion pass may draw it as that box.
  bool solidBox = false;

  const Bounds& bounds() const { return bounds_; }
  void RecalculateBounds();
  // Call after editing the vertices or indices so the drawing side uploads them again.
  void MarkChanged() { ++version_; RecalculateBounds(); }
  uint64_t version() const { return version_; }
  size_t subMeshCount() const { return subMeshes.empty() ? 1 : subMeshes.size(); }
  SubMesh subMesh(size_t i) const;

  // The built-in shapes, shared: "box" (1 x 1 x 1), "cylinder" (radius 0.5, height 2),
  // "sphere" (diameter 1), "plane" (10 x 10 on x and z, facing up), "quad" (1 x 1 facing -z).
  // Null for any other name.
  static std::shared_ptr<const Mesh> Primitive(const std::string& name);
  static std::vector<std::string> PrimitiveNames();

 private:
  Bounds bounds_;
  uint64_t version_ = 1;
};

}  // namespace engine
