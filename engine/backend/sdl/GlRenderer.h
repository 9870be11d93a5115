#pragma once
// Draws a frame into the window's back buffer: the main camera's view of the scene (what the
// render system's index finds in view: moving renderers instanced by mesh, static chunks as
// their merged batches, blob shadows, particles), then the UI draw list (UiPainter: glyphs
// and pictures from one atlas, rounded boxes worked out per pixel). The 3D view goes straight
// into the back buffer at full resolution; at a lower resolution scale (RenderQuality) it is
// drawn into an off-screen target of that size and stretched over the window, and the UI still
// draws at the window's own resolution. A frame is read back from the back buffer before it is
// swapped to the screen.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/backend/sdl/Gl.h"
#include "engine/core/Math.h"
#include "engine/render/Mesh.h"
#include "engine/render/OcclusionBuffer.h"
#include "engine/render/RenderSystem.h"

namespace engine {

class Material;
class MeshRenderer;
class Texture;
class Scene;
class UiPainter;
struct DrawList;

class GlRenderer {
 public:
  GlRenderer();  // needs a current GL context
  ~GlRenderer();

  void DrawFrame(Scene* scene, const DrawList& ui, int width, int height, float dt);
  // The back buffer as drawn so far (call before the swap), rows bottom-up.
  std::shared_ptr<Texture> ReadFrame(int width, int height) const;
  // Draws of the last frame's UI.
  size_t lastUiDrawCalls() const;
  // What the last frame's scene pass drew (tests and benches).
  struct SceneStats {
    size_t drawCalls = 0;
    size_t triangles = 0;  // instances included
    size_t chunks = 0;     // static chunks in view
    size_t hiddenChunks = 0;  // of those, found wholly behind nearer buildings
  };
  const SceneStats& lastSceneStats() const { return stats_; }
  // Samples of the window's framebuffer (0: no multisampling).
  int windowSamples() const { return windowSamples_; }

 private:
  struct GpuMesh {
    std::weak_ptr<const Mesh> mesh;
    uint64_t version = 0;
    GLuint vao = 0, vbo = 0, ibo = 0;
  };
  struct Instance {
    Mat4 model;
    glm::mat3 normal;
    Vec4 color;
  };
  struct GpuTexture {
    std::weak_ptr<Texture> texture;
    GLuint handle = 0;
  };
  // One mesh range to draw with one instance's pose and colour.
  struct Item {
    GpuMesh* mesh;
    SubMesh range;
    GLuint tex;
    bool mirrored;
    float depth;
    Instance inst;
    bool vast;  // hundreds of metres wide: fog worked out per pixel
  };

  void DrawScene(Scene& scene, int width, int height);
  void DrawShadows(Scene& scene, const Mat4& viewProj, const Vec3& eye, float range);
  // See-through triangles of seven floats a vertex (position, colour) through the flat program.
  void DrawBlended(GLuint vao, GLuint vbo, size_t& capacity, const std::vector<float>& v, const Mat4& viewProj);
  // The off-screen target of the 3D view at a lower resolution: bound and sized; resolved and
  // stretched over the window's back buffer.
  void BindSceneTarget(int width, int height);
  void PresentSceneTarget(int width, int height);
  void FreeSceneTarget();
  void DrawParticles(Scene& scene, const Mat4& viewProj, const Vec3& camRight, const Vec3& camUp);
  void DrawUi(const DrawList& ui, int width, int height, float dt);
  // `instanced`: the mesh is drawn with per-instance attributes (poses, colours) from the
  // instance buffer; merged palette batches are not.
  GpuMesh* Upload(const std::shared_ptr<const Mesh>& mesh, bool instanced = true);
  // Counts triangles sent; on a software rasteriser, hands what was sent to its threads every
  // few thousand (see handOverEvery_).
  void Sent(size_t triangles);
  GLuint TextureHandle(const std::shared_ptr<Texture>& tex);
  void Sweep();

  struct LitProgram {
    GLuint program = 0;
    GLint viewProj = -1, lightDir = -1, lightColor = -1, ambient = -1, tex = -1, eye = -1, fog = -1, fogColor = -1,
          palette = -1;
  };
  // Kinds of fog: none (no draw distance), worked out per vertex, per pixel (for what is vast).
  enum Fog { kNoFog, kVertexFog, kExactFog, kFogKinds };
  LitProgram lit_[2][kFogKinds];  // [textured][fog]: instanced
  LitProgram palette_[kFogKinds]; // [fog]: merged static batches with a palette
  struct PaletteDraw {
    GpuMesh* mesh;
    SubMesh range;
    const StaticBatch* batch;
  };
  std::vector<PaletteDraw> paletted_;
  OcclusionBuffer occlusion_;
  std::vector<float> paletteScratch_;
  struct SceneTarget {
    int width = 0, height = 0, samples = 0;
    GLuint fbo = 0, color = 0, depth = 0;              // single-sample, sampled by the stretch
    GLuint msFbo = 0, msColor = 0, msDepth = 0;        // multisampled, resolved into the above
  };
  SceneTarget target_;
  GLuint upscaleProgram_ = 0, upscaleVao_ = 0;
  GLint upscaleTex_ = -1;
  GLint windowSamples_ = 0;  // what the window's framebuffer was granted
  // A software rasteriser (llvmpipe) bins on our thread and starts drawing only at a flush: its
  // threads would sit idle while we send a whole frame, then we would wait while they draw it.
  // Flushing every so many triangles lets them draw the near chunks while we send the far ones.
  // A GPU, a tiler above all, gains nothing from early flushes: 0 there (never).
  size_t handOverEvery_ = 0;
  size_t sinceHandOver_ = 0;
  GLuint shadowVao_ = 0, shadowVbo_ = 0;
  size_t shadowCapacity_ = 0;  // floats
  std::vector<float> shadowScratch_;
  GLuint flatProgram_ = 0;
  GLuint instanceVbo_ = 0;
  size_t instanceCapacity_ = 0;  // instances
  std::vector<Instance> instances_;
  std::vector<Item> merged_, opaque_, transparent_;  // this frame's, kept for their memory
  std::vector<MeshRenderer*> inView_;
  std::vector<RenderSystem::ChunkInView> chunksInView_;
  std::shared_ptr<Material> defaultMaterial_;
  SceneStats stats_;
  struct {
    GLint viewProj;
  } flat_{};
  GLuint whiteTex_ = 0;
  std::unique_ptr<UiPainter> ui_;
  GLuint particleVao_ = 0, particleVbo_ = 0;
  size_t particleCapacity_ = 0;  // floats
  std::vector<float> particleScratch_;

  std::unordered_map<const Mesh*, GpuMesh> meshes_;
  std::unordered_map<const Texture*, GpuTexture> textures_;
  uint64_t frame_ = 0;
};

}  // namespace engine
