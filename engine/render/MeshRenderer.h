#pragma once
// Draws a mesh (a built-in primitive by name, or one set by code) with a list of materials.
//
// sharedMaterials are the source materials, possibly shared by many renderers. materials() gives
// this renderer's own copies, made on first use and named after their source followed by
// " (Instance)"; changing them changes only this renderer. Once a slot has its own copy, the
// copy is what is drawn.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshRenderer : public Component {
 public:
  std::string mesh = "box";  // "box", "cylinder", "sphere", "plane", "quad"
  std::vector<std::shared_ptr<Material>> sharedMaterials;
  // Beyond this distance from the camera the renderer is not drawn (metres; 0: no limit of its
  // own). Small props use it so a city's far streets cost nothing.
  float cullDistance = 0;

  static void Describe(Fields<MeshRenderer>& f);
  void OnAwake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // The mesh drawn: the one set by code, else the primitive named by `mesh` (null if unknown).
  std::shared_ptr<const Mesh> meshData() const;
  // The same without a shared pointer's count, for per-frame checks; the primitive named by
  // `mesh` is looked up only when the name changes.
  const Mesh* meshPointer() const;
  void SetMesh(std::shared_ptr<const Mesh> m);

  const std::vector<std::shared_ptr<Material>>& materials();
  std::shared_ptr<Material> material();  // the first of materials(); null when there is none
  std::shared_ptr<Material> sharedMaterial() const {
    return sharedMaterials.empty() ? nullptr : sharedMaterials.front();
  }
  void SetSharedMaterial(std::shared_ptr<Material> m);
  // Uses these exact materials as this renderer's own (no further copies are made).
  void SetMaterials(std::vector<std::shared_ptr<Material>> own);
  // What slot i is drawn with: its own copy when one was made, else the shared material.
  std::shared_ptr<Material> DrawMaterial(size_t i) const;

  // The mesh's box in world space.
  Bounds bounds() const;
  Bounds BoundsOf(const Mesh& m) const;  // of a given mesh (meshPointer()'s) in world space
  // Seen by the main camera at the last visibility check (late frame); a static renderer that
  // nobody listens on for OnBecameVisible is checked against the view when asked.
  bool isVisible() const;

  // Internal: the render system's visibility bookkeeping.
  void SetVisible(bool v) { visible_ = v; }

 private:
  friend class RenderSystem;
  void Restyle();  // tells the render system that what this renderer draws changed
  // Where the render system keeps this renderer: its state, its place in the system's list of
  // that state (or in its static chunk), its leaf in the tree of moving renderers.
  struct IndexState {
    class RenderSystem* system = nullptr;
    uint8_t kind = 0;  // RenderSystem::Kind
    int place = -1;
    int leaf = -1;
    int chunk = -1;
    int visibleSlot = -1;
    uint64_t seenAt = 0;  // the visibility check that last found it in view
  };
  IndexState index_;
  std::shared_ptr<const Mesh> customMesh_;
  std::vector<std::shared_ptr<Material>> own_;
  std::vector<const Material*> ownSources_;  // which shared material each copy was made from
  bool visible_ = false;
  mutable std::string resolvedName_;  // the name that resolved_ was looked up for
  mutable const Mesh* resolved_ = nullptr;
  mutable bool resolvedOnce_ = false;
  // World bounds, kept while the transform, the mesh and its local box stay the same.
  struct BoundsCache {
    const Mesh* mesh = nullptr;
    uint64_t stamp = 0;
    Bounds local, world;
  };
  mutable BoundsCache bounds_;
};

}  // namespace engine
