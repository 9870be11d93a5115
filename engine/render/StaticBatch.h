#pragma once
// Static renderers merged for drawing: the renderers of one chunk of the world that share a
// material and a cull distance become one mesh in world space (small meshes: boxes, road
// pieces), or one list of poses for a mesh they repeat (larger meshes, drawn instanced). Made
// from a chunk's renderers when the chunk is first drawn, and again after one of them changed.
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshRenderer;

struct StaticBatch {
  std::shared_ptr<Material> material;  // null: the default material
  float cullDistance = 0;              // of every renderer in it; 0 for none
  Bounds bounds;                       // world space
  // Merged: every triangle of the batch in world space, wound so its front faces stay front.
  std::shared_ptr<Mesh> merged;
  // Instanced: `mesh`'s range `subMesh` drawn at each pose.
  std::shared_ptr<const Mesh> mesh;
  SubMesh subMesh;
  std::vector<Mat4> poses;
  bool mirrored = false;   // the poses flip the winding
  float largest = 0;       // the largest instance's bounding diameter (level of detail)
  size_t renderers = 0;    // how many renderer slots (a renderer's mesh range with its material) it draws
};

// Meshes up to this many vertices are copied into merged batches; bigger ones are instanced.
inline constexpr size_t kMergeVertexLimit = 128;

// The batches of a set of static renderers; inactive, disabled and mesh-less ones are left out.
std::vector<StaticBatch> BuildStaticBatches(const std::vector<MeshRenderer*>& renderers);

}  // namespace engine
