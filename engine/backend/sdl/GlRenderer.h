#pragma once
// Draws a frame into an off-screen colour+depth target: the main camera's view of the scene
// (lit primitives, particles), then the UI draw list through Dear ImGui's draw lists. The target
// outlives the frame, so the last frame can be read back at any time and copied to the window.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/backend/sdl/Gl.h"
#include "engine/core/Math.h"

struct ImFont;

namespace engine {

class Texture;
class Mesh;
class Scene;
struct DrawList;

class GlRenderer {
 public:
  GlRenderer();  // needs a current GL context
  ~GlRenderer();

  void DrawFrame(Scene* scene, const DrawList& ui, int width, int height, float dt);
  // Copies the last frame to the window's framebuffer.
  void BlitToWindow(int width, int height);
  std::shared_ptr<Texture> ReadFrame() const;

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

  void EnsureTarget(int width, int height);
  void DrawScene(Scene& scene, int width, int height);
  void DrawParticles(Scene& scene, const Mat4& viewProj, const Vec3& camRight, const Vec3& camUp);
  void DrawUi(const DrawList& ui, int width, int height, float dt);
  GpuMesh* Upload(const std::shared_ptr<const Mesh>& mesh);
  GLuint TextureHandle(const std::shared_ptr<Texture>& tex);
  void Sweep();

  GLuint fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
  int targetW_ = 0, targetH_ = 0;

  GLuint litProgram_ = 0, flatProgram_ = 0;
  struct {
    GLint viewProj, lightDir, lightColor, ambient, tex;
  } lit_{};
  GLuint instanceVbo_ = 0;
  size_t instanceCapacity_ = 0;  // instances
  std::vector<Instance> instances_;
  struct {
    GLint viewProj;
  } flat_{};
  GLuint whiteTex_ = 0;
  GLuint particleVao_ = 0, particleVbo_ = 0;
  size_t particleCapacity_ = 0;  // floats
  std::vector<float> particleScratch_;

  std::unordered_map<const Mesh*, GpuMesh> meshes_;
  std::unordered_map<const Texture*, GpuTexture> textures_;
  uint64_t frame_ = 0;
  void* imgui_ = nullptr;  // ImGuiContext
  ImFont* font_ = nullptr;
};

}  // namespace engine
