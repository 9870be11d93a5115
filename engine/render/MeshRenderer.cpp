/*
 * Decides what a renderer draws and reports changes to its RenderSystem. The mesh is the one set
 * by code or else a named primitive, and materials come from a shared list that is copied slot by
 * slot when materials() is called. OnAwake registers with the scene's system, which fills index_;
 * while index_.system is null, Restyle does nothing. The primitive lookup and world bounds are
 * cached in mutable fields, so const calls write to them.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/Object.h"
#include "engine/render/RenderSystem.h"

namespace engine {

void MeshRenderer::Describe(Fields<MeshRenderer>& f) {
  // "materials" is how designers usually name the list; both names set the sources.
  f.Field("mesh", &MeshRenderer::mesh)
      .Field("sharedMaterials", &MeshRenderer::sharedMaterials)
      .Field("materials", &MeshRenderer::sharedMaterials)
      .Field("cullDistance", &MeshRenderer::cullDistance);
}

void MeshRenderer::OnAwake() { RenderSystem::Of(object().scene()).Track(this); }
void MeshRenderer::OnEnable() { Restyle(); }
void MeshRenderer::OnDisable() { Restyle(); }
void MeshRenderer::OnDestroy() {
  if (index_.system) index_.system->Untrack(this);
}
void MeshRenderer::Restyle() {
  if (index_.system) index_.system->Restyle(this);
}

void MeshRenderer::SetMesh(std::shared_ptr<const Mesh> m) {
  customMesh_ = std::move(m);
  Restyle();
}

std::shared_ptr<const Mesh> MeshRenderer::meshData() const {
  return customMesh_ ? customMesh_ : Mesh::Primitive(mesh);
}

const Mesh* MeshRenderer::meshPointer() const {
  if (customMesh_) return customMesh_.get();
  // A null resolved_ can also mean an unknown name, so resolvedOnce_, not the pointer, tells
  // whether a lookup was made. An unknown name is then searched for once, not on each call.
  if (!resolvedOnce_ || resolvedName_ != mesh) {
    // Primitives live as long as the process, so a plain pointer to one stays good.
    resolved_ = Mesh::Primitive(mesh).get();
    resolvedName_ = mesh;
    resolvedOnce_ = true;
  }
  return resolved_;
}

const std::vector<std::shared_ptr<Material>>& MeshRenderer::materials() {
  // A slot gets a fresh copy when it has none yet or its source was swapped since.
  own_.resize(sharedMaterials.size());
  ownSources_.resize(sharedMaterials.size(), nullptr);
  for (size_t i = 0; i < sharedMaterials.size(); ++i) {
    const auto& src = sharedMaterials[i];
    // Comparing source pointers also catches a slot assigned directly in the public list, where no
    // setter ran.
    if (own_[i] && ownSources_[i] == src.get()) continue;
    own_[i] = src ? src->Clone(src->name + " (Instance)") : nullptr;
    ownSources_[i] = src.get();
    Restyle();
  }
  return own_;
}

std::shared_ptr<Material> MeshRenderer::material() {
  const auto& m = materials();
  return m.empty() ? nullptr : m.front();
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
  if (sharedMaterials.empty())
    sharedMaterials.push_back(std::move(m));
  else
    sharedMaterials.front() = std::move(m);
  Restyle();
}

void MeshRenderer::SetMaterials(std::vector<std::shared_ptr<Material>> own) {
  // Copied, because own is still needed below. Recording each material as its own source makes
  // materials() find a match and skip cloning, and DrawMaterial return the same object.
  sharedMaterials = own;
  ownSources_.clear();
  for (auto& m : own) ownSources_.push_back(m.get());
  own_ = std::move(own);
  Restyle();
}

std::shared_ptr<Material> MeshRenderer::DrawMaterial(size_t i) const {
  if (i >= sharedMaterials.size()) return nullptr;
  if (i < own_.size() && own_[i] && ownSources_[i] == sharedMaterials[i].get()) return own_[i];
  return sharedMaterials[i];
}

Bounds MeshRenderer::bounds() const {
  const Mesh* m = meshPointer();
  if (!m) {
    Vec3 p = transform().position();
    return {p, p};
  }
  return BoundsOf(*m);
}

Bounds MeshRenderer::BoundsOf(const Mesh& m) const {
  const uint64_t stamp = transform().worldStamp();
  const Bounds& local = m.bounds();
  // The local box is compared too, because a mesh edited in place keeps its address and leaves the
  // transform's stamp alone.
  if (bounds_.mesh != &m || bounds_.stamp != stamp || bounds_.local.min != local.min || bounds_.local.max != local.max) {
    bounds_ = {&m, stamp, local, local.Transformed(transform().localToWorldMatrix())};
  }
  return bounds_.world;
}

}  // namespace engine

namespace engine {

bool MeshRenderer::isVisible() const {
  // UpdateVisibility skips static chunks with no listeners, so visible_ is not kept up to date for
  // their members and the view is tested on demand.
  if (index_.kind == RenderSystem::kStatic && index_.system)
    if (const StaticChunk* c = index_.system->ChunkOf(*this); c && c->heard() == 0) return index_.system->SeesQuiet(*this);
  return visible_;
}

}  // namespace engine
