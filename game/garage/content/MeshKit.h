#pragma once
// Building meshes from simple solids in code: boxes, convex extrusions, tubes and discs, each
// placed by a matrix and merged into one mesh, with flat normals so the facets read well under
// one light.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Mesh.h"

namespace game::content {

class MeshKit {
 public:
  // A triangle whose front faces away from `inside` (a point within the solid being built).
  void Triangle(engine::Vec3 a, engine::Vec3 b, engine::Vec3 c, engine::Vec3 inside);
  void Quad(engine::Vec3 a, engine::Vec3 b, engine::Vec3 c, engine::Vec3 d, engine::Vec3 inside);

  // A box of `size` centred at the origin, placed by m.
  void Box(const engine::Mat4& m, engine::Vec3 size);
  void Box(engine::Vec3 centre, engine::Vec3 size) { Box(Translate(centre), size); }
  // A box from a to b (its long axis), `across` wide along x (along y for a beam that runs
  // along x) and `thick` in the remaining direction.
  void Beam(engine::Vec3 a, engine::Vec3 b, float across, float thick);
  // A convex polygon in the z-y plane (z forward, y up) extruded across x; its half width at a
  // height y is halfWidth(y), so sides may lean in.
  void Extrude(const std::vector<engine::Vec2>& zy, const std::function<float(float y)>& halfWidth,
               const engine::Mat4& m = engine::Mat4(1.0f));
  // A ring (or a disc when rIn is 0) about the x axis from x0 to x1, between angles a0 and a1
  // (radians, 0 at +y going towards +z), with `segments` facets over the whole turn.
  void Tube(float x0, float x1, float rIn, float rOut, const engine::Mat4& m = engine::Mat4(1.0f), int segments = 32,
            float a0 = 0, float a1 = 6.2831853f);

  bool empty() const { return mesh_.indices.empty(); }
  std::shared_ptr<const engine::Mesh> Build(const std::string& name);
  // The same, drawn as `coarse` where it covers fewer than `belowPixels` (engine::Mesh::coarse).
  std::shared_ptr<const engine::Mesh> Build(const std::string& name, std::shared_ptr<const engine::Mesh> coarse, float belowPixels);

  static engine::Mat4 Translate(engine::Vec3 t);
  static engine::Mat4 Rotate(float degrees, engine::Vec3 axis);

 private:
  engine::Mesh mesh_;
};

}  // namespace game::content
