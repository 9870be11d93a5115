#include "engine/render/StaticBatch.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/core/Object.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

namespace {

Bounds Union(const Bounds& a, const Bounds& b) { return {glm::min(a.min, b.min), glm::max(a.max, b.max)}; }

// `slot` >= 0 goes into every copied vertex's uv.x (a palette slot; such materials have no texture).
void AppendMerged(Mesh& into, const Mesh& from, const SubMesh& range, const Mat4& model, int slot) {
  const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
  const bool mirrored = glm::determinant(glm::mat3(model)) < 0;
  // Only the vertices the range uses, each once.
  std::map<uint32_t, uint32_t> remap;
  const uint32_t end = std::min<uint32_t>(range.firstIndex + range.indexCount, uint32_t(from.indices.size()));
  auto vertex = [&](uint32_t i) {
    auto [it, fresh] = remap.try_emplace(i, uint32_t(into.vertices.size()));
    if (fresh) {
      const Vertex& v = from.vertices[i];
      into.vertices.push_back({Vec3(model * Vec4(v.position, 1)), normal * v.normal, slot >= 0 ? Vec2(float(slot), 0) : v.uv});
    }
    return it->second;
  };
  for (uint32_t i = range.firstIndex; i + 2 < end; i += 3) {
    uint32_t a = vertex(from.indices[i]), b = vertex(from.indices[i + 1]), c = vertex(from.indices[i + 2]);
    if (mirrored) std::swap(b, c);
    into.indices.insert(into.indices.end(), {a, b, c});
  }
}

// The middle of a renderer's three sizes in the world, whatever way it is turned: what decides
// how soon it shrinks below a pixel (a road line's width, a post's thickness).
float MiddleSize(const Mesh& mesh, const Mat4& model) {
  const Vec3 local = mesh.bounds().size();
  float s[3] = {local.x * glm::length(Vec3(model[0])), local.y * glm::length(Vec3(model[1])),
                local.z * glm::length(Vec3(model[2]))};
  std::sort(s, s + 3);
  return s[1];
}

// The side of the squares of ground merged batches keep to (metres).
constexpr float kCellSize = 32;

// Members no thicker than this (metres) are merged in their mesh's coarse version.
constexpr float kThinCoarse = 0.6f;

}  // namespace

float DetailClass(float size) {
  for (float bound : {0.35f, 1.2f, 4.0f})
    if (size <= bound) return bound;
  return 0;
}

std::vector<StaticBatch> BuildStaticBatches(const std::vector<MeshRenderer*>& renderers) {
  // One batch per cull distance and detail class for opaque untextured materials (merged, with a
  // palette; a full palette starts another), per material besides for the rest (merged), or per
  // mesh range, material, cull distance, detail class and winding (instanced); kept in the
  // order first met so the result is stable.
  using PaletteKey = std::tuple<float, float, bool, int>;
  using MergedKey = std::tuple<const Material*, float, float>;
  using InstancedKey = std::tuple<const Mesh*, size_t, const Material*, float, float, bool>;
  std::map<PaletteKey, size_t> paletteAt;
  std::map<MergedKey, size_t> mergedAt;
  std::map<InstancedKey, size_t> instancedAt;
  std::vector<StaticBatch> out;
  auto fresh = [&](const Bounds& box) -> StaticBatch& {
    out.emplace_back();
    out.back().bounds = box;
    return out.back();
  };
  for (MeshRenderer* r : renderers) {
    if (!r->isActiveAndEnabled()) continue;
    std::shared_ptr<const Mesh> mesh = r->meshData();
    if (!mesh || mesh->indices.empty()) continue;
    const Mat4 model = r->transform().localToWorldMatrix();
    const Bounds box = r->BoundsOf(*mesh);
    const bool mirrored = glm::determinant(glm::mat3(model)) < 0;
    const float middle = MiddleSize(*mesh, model), detail = DetailClass(middle);
    const bool vast = std::max(box.size().x, box.size().z) > kVastSize;
    // Merged batches of a chunk are split into squares of the ground, so that a square behind
    // nearer buildings can be left out while the rest of its chunk is in view.
    const int cell = vast ? 0 : int(std::floor(box.center().x / kCellSize)) * 7919 + int(std::floor(box.center().z / kCellSize));
    // Thin things (posts, trunks, bins) show no facets: their coarse version is merged instead
    // (coarser still where that one is too big to merge).
    auto stepDown = [&] {
      if (!mesh->coarse || mesh->coarse->subMeshCount() != mesh->subMeshCount()) return false;
      mesh = mesh->coarse;
      return true;
    };
    if (middle <= kThinCoarse && stepDown())
      while (mesh->vertices.size() > kMergeVertexLimit && stepDown()) {
      }
    const size_t slots = std::max<size_t>(1, std::min(mesh->subMeshCount(), r->sharedMaterials.size()));
    for (size_t i = 0; i < slots; ++i) {
      std::shared_ptr<Material> mat = r->sharedMaterials.empty() ? nullptr : r->DrawMaterial(i);
      if (!r->sharedMaterials.empty() && !mat) continue;  // an empty slot draws nothing
      StaticBatch* b;
      if (mesh->vertices.size() <= kMergeVertexLimit) {
        const bool paletted = !mat || (!mat->mainTexture && mat->color().a >= 0.999f);
        if (paletted) {
          auto at = paletteAt.find(PaletteKey{r->cullDistance, detail, vast, cell});
          size_t slot = 0;
          if (at != paletteAt.end()) {
            auto& pal = out[at->second].palette;
            slot = size_t(std::find(pal.begin(), pal.end(), mat) - pal.begin());
            if (slot == pal.size() && pal.size() == kPaletteSize) at = paletteAt.end();  // full: start another
          }
          if (at == paletteAt.end()) {
            at = paletteAt.insert_or_assign(PaletteKey{r->cullDistance, detail, vast, cell}, out.size()).first;
            StaticBatch& n = fresh(box);
            n.vast = vast;
            n.merged = std::make_shared<Mesh>();
            n.merged->name = "Static batch";
            slot = 0;
          }
          b = &out[at->second];
          if (slot == b->palette.size()) b->palette.push_back(mat);
          AppendMerged(*b->merged, *mesh, mesh->subMesh(i), model, int(slot));
        } else {
          auto [it, isNew] = mergedAt.try_emplace(MergedKey{mat.get(), r->cullDistance, detail}, out.size());
          if (isNew) {
            StaticBatch& n = fresh(box);
            n.merged = std::make_shared<Mesh>();
            n.merged->name = "Static batch";
            n.material = mat;
          }
          b = &out[it->second];
          AppendMerged(*b->merged, *mesh, mesh->subMesh(i), model, -1);
        }
      } else {
        auto [it, isNew] =
            instancedAt.try_emplace(InstancedKey{mesh.get(), i, mat.get(), r->cullDistance, detail, mirrored}, out.size());
        if (isNew) {
          StaticBatch& n = fresh(box);
          n.mesh = mesh;
          n.subMesh = mesh->subMesh(i);
          n.mirrored = mirrored;
          n.material = mat;
        }
        b = &out[it->second];
        b->poses.push_back(model);
        b->largest = std::max(b->largest, glm::length(box.size()));
      }
      b->cullDistance = r->cullDistance;
      if (detail > 0) b->detail = std::max(b->detail, middle);
      b->bounds = Union(b->bounds, box);
      ++b->renderers;
    }
  }
  for (auto& b : out)
    if (b.merged) b.merged->MarkChanged();
  return out;
}

}  // namespace engine
