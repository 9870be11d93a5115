#pragma once
// Static renderers merged for drawing. The renderers of one chunk of the world become:
//  - merged batches: their small meshes (boxes, road pieces) copied into one mesh in world space.
//    Opaque untextured materials share one batch, each vertex naming its material's slot in the
//    batch's palette (uv.x), so a chunk is drawn in a draw call or two whatever its colours;
//    textured or see-through materials get a batch each;
//  - instanced batches: one list of poses for a larger mesh they repeat.
// Merged batches keep to 32 m squares of the ground (by a member's centre), so that the drawing
// can leave out a square that nearer buildings hide. Either kind is split further by cull
// distance and by detail: how thin its members are (the
// middle of a member's three sizes), so that road markings and posts can be left out where they
// would cover less than a pixel while buildings and roads stay. Made from a chunk's renderers
// when the chunk is first drawn, and again after one of them changed.
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshRenderer;

struct StaticBatch {
  std::shared_ptr<Material> material;  // null: the default material, or the palette's
  // Merged opaque untextured batches: the materials their vertices name by slot (uv.x); a null
  // entry is the default material. Empty for every other batch.
  std::vector<std::shared_ptr<Material>> palette;
  float cullDistance = 0;              // of every renderer in it; 0 for none
  float detail = 0;                    // the largest middle size of its members (metres)
  // Its members are wider than a few chunks (the ground under a whole city): drawn after the
  // rest, so the depth test spares what nearer things already cover.
  bool vast = false;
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
// Members wider than this on the ground (metres) go into vast batches.
inline constexpr float kVastSize = 256;
// Materials one merged batch's palette holds (the drawing side's uniform array).
inline constexpr size_t kPaletteSize = 64;

// The batches of a set of static renderers; inactive, disabled and mesh-less ones are left out.
std::vector<StaticBatch> BuildStaticBatches(const std::vector<MeshRenderer*>& renderers);

// The detail class of a member whose middle size is `size`: batches keep members of one class
// (upper bound of the class, metres; 0 for the class of everything bigger).
float DetailClass(float size);

}  // namespace engine
