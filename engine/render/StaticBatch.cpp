#include "engine/render/StaticBatch.h"

#include <map>
#include <tuple>

#include "engine/core/Object.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

namespace {

Bounds Union(const Bounds& a, const Bounds& b) { return {glm::min(a.min, b.min), glm::max(a.max, b.max)}; }

void AppendMerged(Mesh& into, const Mesh& from, const SubMesh& range, const Mat4& model) {
  const glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(model)));
  const bool mirrored = glm::determinant(glm::mat3(model)) < 0;
  // Only the vertices the range uses, each once.
  std::map<uint32_t, uint32_t> remap;
  const uint32_t end = std::min<uint32_t>(range.firstIndex + range.indexCount, uint32_t(from.indices.size()));
  auto vertex = [&](uint32_t i) {
    auto [it, fresh] = remap.try_emplace(i, uint32_t(into.vertices.size()));
    if (fresh) {
      const Vertex& v = from.vertices[i];
      into.vertices.push_back({Vec3(model * Vec4(v.position, 1)), normal * v.normal, v.uv});
    }
    return it->second;
  };
  for (uint32_t i = range.firstIndex; i + 2 < end; i += 3) {
    uint32_t a = vertex(from.indices[i]), b = vertex(from.indices[i + 1]), c = vertex(from.indices[i + 2]);
    if (mirrored) std::swap(b, c);
    into.indices.insert(into.indices.end(), {a, b, c});
  }
}

}  // namespace

std::vector<StaticBatch> BuildStaticBatches(const std::vector<MeshRenderer*>& renderers) {
  // One batch per material and cull distance (merged), or per mesh range, material, cull
  // distance and winding (instanced); kept in the order first met so the result is stable.
  using MergedKey = std::tuple<const Material*, float>;
  using InstancedKey = std::tuple<const Mesh*, size_t, const Material*, float, bool>;
  std::map<MergedKey, size_t> mergedAt;
  std::map<InstancedKey, size_t> instancedAt;
  std::vector<StaticBatch> out;
  for (MeshRenderer* r : renderers) {
    if (!r->isActiveAndEnabled()) continue;
    std::shared_ptr<const Mesh> mesh = r->meshData();
    if (!mesh || mesh->indices.empty()) continue;
    const Mat4 model = r->transform().localToWorldMatrix();
    const Bounds box = r->BoundsOf(*mesh);
    const bool mirrored = glm::determinant(glm::mat3(model)) < 0;
    const size_t slots = std::max<size_t>(1, std::min(mesh->subMeshCount(), r->sharedMaterials.size()));
    for (size_t i = 0; i < slots; ++i) {
      std::shared_ptr<Material> mat = r->sharedMaterials.empty() ? nullptr : r->DrawMaterial(i);
      if (!r->sharedMaterials.empty() && !mat) continue;  // an empty slot draws nothing
      StaticBatch* b;
      if (mesh->vertices.size() <= kMergeVertexLimit) {
        auto [it, fresh] = mergedAt.try_emplace(MergedKey{mat.get(), r->cullDistance}, out.size());
        if (fresh) {
          out.emplace_back();
          out.back().merged = std::make_shared<Mesh>();
          out.back().merged->name = "Static batch";
          out.back().bounds = box;
        }
        b = &out[it->second];
        AppendMerged(*b->merged, *mesh, mesh->subMesh(i), model);
      } else {
        auto [it, fresh] = instancedAt.try_emplace(InstancedKey{mesh.get(), i, mat.get(), r->cullDistance, mirrored}, out.size());
        if (fresh) {
          out.emplace_back();
          out.back().mesh = mesh;
          out.back().subMesh = mesh->subMesh(i);
          out.back().mirrored = mirrored;
          out.back().bounds = box;
        }
        b = &out[it->second];
        b->poses.push_back(model);
        b->largest = std::max(b->largest, glm::length(box.size()));
      }
      b->material = mat;
      b->cullDistance = r->cullDistance;
      b->bounds = Union(b->bounds, box);
      ++b->renderers;
    }
  }
  for (auto& b : out)
    if (b.merged) b.merged->MarkChanged();
  return out;
}

}  // namespace engine
