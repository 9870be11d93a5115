#pragma once
// Draws a frame straight into the window's back buffer: the main camera's view of the scene
// (what the render system's index finds in view: moving renderers instanced by mesh, static
// chunks as their merged batches; particles), then the UI draw list (UiPainter: glyphs and
// pictures from one atlas, rounded boxes worked out per pixel).
// A frame is read back from the back buffer before it is swapped to the screen.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/backend/sdl/Gl.h"
#include "engine/core/Math.h"
#include "engine/render/Mesh.h"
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
  // Draws counted in the last frame's scene pass (tests and benches).
  size_t lastDrawCalls() const { return drawCalls_; }
  // Draws of the last frame's UI.
  size_t lastUiDrawCalls() const;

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
  };

  void DrawScene(Scene& scene, int width, int height);
  void DrawParticles(Scene& scene, const Mat4& viewProj, const Vec3& camRight, const Vec3& camUp);
  void DrawUi(const DrawList& ui, int width, int height, float dt);
  GpuMesh* Upload(const std::shared_ptr<const Mesh>& mesh);
  GLuint TextureHandle(const std::shared_ptr<Texture>& tex);
  void Sweep();

  struct LitProgram {
    GLuint program = 0;
    GLint viewProj = -1, lightDir = -1, lightColor = -1, ambient = -1, tex = -1;
  };
  LitProgram lit_[2];  // untextured, textured
  GLuint flatProgram_ = 0;
  GLuint instanceVbo_ = 0;
  size_t instanceCapacity_ = 0;  // instances
  std::vector<Instance> instances_;
  std::vector<Item> merged_, opaque_, transparent_;  // this frame's, kept for their memory
  std::vector<MeshRenderer*> inView_;
  std::vector<RenderSystem::ChunkInView> chunksInView_;
  std::shared_ptr<Material> defaultMaterial_;
  size_t drawCalls_ = 0;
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
