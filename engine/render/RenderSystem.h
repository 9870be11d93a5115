#pragma once
// The render module's part of the frame, once per scene, and its index of what can be seen.
//
// Every awake mesh renderer sits in the index. A renderer on a moving (not static) object is a
// leaf of a box tree, stored with a margin and moved in the tree only when its bounds leave it;
// one on a static object joins the static chunk of the 64 m square its bounds' centre lies in, and
// the chunks sit in a second tree. Static renderers are not looked at again each frame: a chunk is
// culled as one, and drawn as a few batches merged per material (StaticBatch). The visibility
// pass walks the members of a chunk in view only when one of them has a component that listens
// for OnBecameVisible (as its object was when it joined); the others answer isVisible() when
// asked.
//
// After the late-frame calls, animators advance and the main camera's view is culled through the
// index (frustum and cull distances); OnBecameVisible goes to the components of each renderer that
// came into view. The window's drawing asks the same index. A frame costs what is in view and what
// moved, not what exists.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/render/BoxTree.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/StaticBatch.h"
#include "engine/render/ViewVolume.h"

namespace engine {

class MeshRenderer;

// Static renderers of one square of the ground.
class StaticChunk {
 public:
  static constexpr float kSize = 64;  // metres on x and z

  int x = 0, z = 0;  // the square, in chunk sizes from the origin
  std::vector<MeshRenderer*> members;
  std::vector<Bounds> memberBounds;  // parallel to members: world bounds when they joined
  Bounds bounds;                     // around every member
  bool empty() const { return members.empty(); }
  // Members whose object has an OnBecameVisible listener: the chunk's members are walked in
  // the visibility pass only while there are some.
  int heard() const { return heard_; }
  // The members merged for drawing, made again only after a member joined, left or changed.
  const std::vector<StaticBatch>& Batches() const;
  // Its big solid boxes (buildings: `Mesh::solidBox` meshes at least kOccluderSize on every
  // side, opaque),
  // as the poses of unit boxes: what hides the chunks behind it (OcclusionBuffer).
  static constexpr float kOccluderSize = 4;
  const std::vector<Mat4>& Occluders() const;
  uint64_t version() const { return version_; }

 private:
  friend class RenderSystem;
  uint64_t version_ = 1;
  int heard_ = 0;
  std::vector<uint8_t> memberHeard_;  // parallel to members
  int leaf_ = BoxTree::kNone;
  bool dirty_ = false;
  mutable uint64_t batchedVersion_ = 0;
  mutable std::vector<StaticBatch> batches_;
  mutable uint64_t occludersVersion_ = 0;
  mutable std::vector<Mat4> occluders_;
};

class RenderSystem : public SceneSystem {
 public:
  explicit RenderSystem(Scene& scene);
  ~RenderSystem() override;
  void LateFrame() override;
  // Makes sure a scene has one (components call it on awake).
  static RenderSystem& Of(Scene& scene) { return *scene.GetOrAddSystem<RenderSystem>(scene); }

  // Brings the index up to date: renderers that joined take their place (static or moving, as
  // their object says then), moved ones are refitted, changed chunks re-measured.
  void Sync();

  struct ChunkInView {
    const StaticChunk* chunk;
    bool inside;  // wholly in view: its members need no test of their own against the planes
    float distance;  // from the eye to the chunk's box
  };
  // What a view holds after Sync: active moving renderers with a mesh whose bounds pass the view
  // and their own cull distance, and the static chunks whose bounds touch the view.
  void Query(const ViewVolume& view, std::vector<MeshRenderer*>& renderers, std::vector<ChunkInView>& chunks) const;

  // The graphics quality, one for the engine run: kept by the engine, so it outlives the scene
  // it was set through. Values are brought into their ranges (resolution scale 0.5..1, draw
  // distance 0.3..1.5, 0 to 16 samples). The window reads msaaSamples only when it opens.
  void SetQuality(const RenderQuality& q);
  const RenderQuality& quality() const;
  // The same without a scene at hand (the window backend); the defaults when no engine runs.
  static const RenderQuality& CurrentQuality();
  static void SetCurrentQuality(const RenderQuality& q);

  size_t movingCount() const { return moving_.size(); }
  size_t staticCount() const { return staticCount_; }
  size_t chunkCount() const;  // chunks with members
  const BoxTree& movingTree() const { return movingTree_; }
  const StaticChunk* ChunkOf(const MeshRenderer& r) const;
  // Whether the main camera sees a static renderer of a chunk the visibility pass skips.
  bool SeesQuiet(const MeshRenderer& r) const;

  enum Kind : uint8_t { kUntracked, kPending, kMoving, kStatic };
  // Internal: the mesh renderer's lifecycle.
  void Track(MeshRenderer* r);    // awake
  void Untrack(MeshRenderer* r);  // destroyed
  void Restyle(MeshRenderer* r);  // enabled, disabled, mesh or materials changed

 private:
  void UpdateVisibility();
  void Adopt();  // renderers of this scene that no system tracks (moved here from another scene)
  void Place(MeshRenderer* r);
  void JoinChunk(MeshRenderer* r);
  void LeaveChunk(MeshRenderer* r);
  void SyncMoving(MeshRenderer* r);
  void MeasureChunk(StaticChunk& c);

  Scene& scene_;
  const std::vector<Component*>& animators_;
  const std::vector<Component*>& renderers_;
  std::vector<Component*> scratch_;

  std::vector<MeshRenderer*> pending_;
  // Moving renderers with the transform stamp their leaf was last fitted at: a frame reads only
  // the transforms (the first line of their objects) to find what moved.
  struct Moving {
    MeshRenderer* renderer;
    const Transform* transform;
    uint64_t stamp;  // 0: fit again
  };
  std::vector<Moving> moving_;
  BoxTree movingTree_;
  std::vector<StaticChunk> chunks_;
  std::unordered_map<int64_t, int> chunkAt_;
  std::vector<int> dirtyChunks_;
  BoxTree chunkTree_;
  size_t staticCount_ = 0;

  // Visibility: the renderers found in view at the last check (null where one left since).
  std::vector<MeshRenderer*> visible_, found_;
  std::vector<ChunkInView> chunksInView_;
  uint64_t check_ = 0;
  Tracked life_;  // ends the scene-loaded subscription with the system
};

}  // namespace engine
