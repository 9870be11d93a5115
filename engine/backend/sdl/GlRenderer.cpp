#include "engine/backend/sdl/GlRenderer.h"

#include "engine/backend/sdl/GlShader.h"
#include "engine/backend/sdl/UiPainter.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/StaticBatch.h"
#include "engine/render/ViewVolume.h"
#include "engine/render/Texture.h"
#include "engine/ui/DrawList.h"

namespace engine {

namespace {

// Per instance: the model matrix (locations 3-6), the normal matrix (7-9) and the colour (10),
// so that every object sharing a mesh and a texture goes out in one instanced draw. Lambert
// lighting from one directional light plus ambient, worked out per vertex: the software
// rasteriser pays per pixel, and our meshes are flat-sided or finely divided.
const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 iModel;
layout(location = 7) in mat3 iNormal;
layout(location = 10) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uEye;
out vec2 vUv;
out vec4 vShade;
FOG_OUT
void main() {
  vec3 n = normalize(iNormal * aNormal);
  float diffuse = max(dot(n, -uLightDir), 0.0);
  vShade = vec4(iColor.rgb * (uAmbient + uLightColor * diffuse), iColor.a);
  vUv = aUv;
  vec4 world = iModel * vec4(aPosition, 1.0);
  FOG_FROM(world.xyz);
  gl_Position = uViewProj * world;
}
)";

// Merged static geometry: already in world space, each vertex naming its material's slot in the
// batch's palette (uv.x), so a chunk of many colours goes out in one draw without per-instance
// attributes.
const char* kPaletteVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform vec4 uPalette[64];
out vec2 vUv;
out vec4 vShade;
FOG_OUT
void main() {
  vec4 c = uPalette[int(aUv.x + 0.5)];
  float diffuse = max(dot(normalize(aNormal), -uLightDir), 0.0);
  vShade = vec4(c.rgb * (uAmbient + uLightColor * diffuse), c.a);
  vUv = vec2(0.0);
  FOG_FROM(aPosition);
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

// Fog, in both stages: where the view has a draw distance, what is drawn fades into the sky's
// colour towards it, so what the cull distance leaves out was already gone in the haze. FOG:
// the distance is worked out per vertex (along a triangle of a few dozen metres it changes
// nearly linearly) and only the clamp and the blend are left to each pixel, which the software
// rasteriser pays for: a square root a pixel costs it a tenth of the frame. FOG_EXACT: the
// distance per pixel, for what is hundreds of metres wide (the ground runs from under the car to
// the horizon, where a per-vertex distance would be far off).
const char* kFogCode = R"(
uniform vec2 uFog;  // start distance, 1 / (end - start)
#if defined(FOG_EXACT)
#define FOG_VARYING vec3 vView
#define FOG_FROM(p) vView = (p) - uEye
#define FOG_SHARE ((length(vView) - uFog.x) * uFog.y)
#elif defined(FOG)
#define FOG_VARYING float vFog
#define FOG_FROM(p) vFog = (length((p) - uEye) - uFog.x) * uFog.y
#define FOG_SHARE vFog
#else
#define FOG_VARYING float vNoFog
#define FOG_FROM(p) vNoFog = 0.0
#define FOG_SHARE 0.0
#endif
#define FOG_OUT out FOG_VARYING;
#define FOG_IN in FOG_VARYING;
)";

// The world's pixels: the colour the vertex stage worked out, times the texture for what has
// one, faded (above).
const char* kSceneFragment = R"(
in vec2 vUv;
in vec4 vShade;
FOG_IN
uniform sampler2D uTex;
uniform vec3 uFogColor;
out vec4 fragColor;
void main() {
  vec4 c = vShade;
#ifdef TEXTURED
  c *= texture(uTex, vUv);
#endif
#if defined(FOG) || defined(FOG_EXACT)
  c.rgb = mix(c.rgb, uFogColor, clamp(FOG_SHARE, 0.0, 1.0));
#endif
  fragColor = c;
}
)";

// The 3D view drawn at a lower resolution, stretched over the window: one triangle covering it.
const char* kUpscaleVertex = R"(#version 330 core
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
  vUv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";
const char* kUpscaleFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uTex, vUv).rgb, 1.0); }
)";

const char* kFlatVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

const char* kFlatFragment = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// On a software rasteriser, what is sent goes to its threads in parts of about this many
// triangles (measured on the city: 2000 to 8000 do about as well; a part costs a wake-up).
constexpr size_t kHandOverTriangles = 4000;

// A world program: kSceneFragment with or without its texture, with a kind of fog (its define).
GLuint LinkScene(const char* vs, bool textured, const char* fog) {
  const std::string prefix = std::string("#version 330 core\n") + (textured ? "#define TEXTURED\n" : "") + fog + kFogCode;
  return LinkProgram(vs, kSceneFragment, prefix.c_str(), prefix.c_str());
}

}  // namespace

GlRenderer::GlRenderer() {
  auto locate = [](LitProgram& p) {
    p.viewProj = glGetUniformLocation(p.program, "uViewProj");
    p.lightDir = glGetUniformLocation(p.program, "uLightDir");
    p.lightColor = glGetUniformLocation(p.program, "uLightColor");
    p.ambient = glGetUniformLocation(p.program, "uAmbient");
    p.tex = glGetUniformLocation(p.program, "uTex");
    p.eye = glGetUniformLocation(p.program, "uEye");
    p.fog = glGetUniformLocation(p.program, "uFog");
    p.fogColor = glGetUniformLocation(p.program, "uFogColor");
    p.palette = glGetUniformLocation(p.program, "uPalette");
  };
  const char* fogDefines[kFogKinds] = {"", "#define FOG\n", "#define FOG_EXACT\n"};
  for (int fog = 0; fog < kFogKinds; ++fog) {
    for (int textured = 0; textured < 2; ++textured) {
      lit_[textured][fog].program = LinkScene(kLitVertex, textured != 0, fogDefines[fog]);
      locate(lit_[textured][fog]);
    }
    palette_[fog].program = LinkScene(kPaletteVertex, false, fogDefines[fog]);
    locate(palette_[fog]);
  }
  upscaleProgram_ = LinkProgram(kUpscaleVertex, kUpscaleFragment);
  upscaleTex_ = glGetUniformLocation(upscaleProgram_, "uTex");
  glGenVertexArrays(1, &upscaleVao_);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGetIntegerv(GL_SAMPLES, &windowSamples_);
  if (SoftwareRasteriser()) handOverEvery_ = kHandOverTriangles;
  if (windowSamples_ > 0) glEnable(GL_MULTISAMPLE);
  flatProgram_ = LinkProgram(kFlatVertex, kFlatFragment);
  defaultMaterial_ = std::make_shared<Material>("Default-Material", Color(0.8f, 0.8f, 0.8f, 1));
  flat_.viewProj = glGetUniformLocation(flatProgram_, "uViewProj");

  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTex_);
  glBindTexture(GL_TEXTURE_2D, whiteTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  glGenBuffers(1, &instanceVbo_);
  // Particles and blob shadows: positions and colours, seven floats a vertex.
  for (auto [vao, vbo] : {std::pair{&particleVao_, &particleVbo_}, std::pair{&shadowVao_, &shadowVbo_}}) {
    glGenVertexArrays(1, vao);
    glGenBuffers(1, vbo);
    glBindVertexArray(*vao);
    glBindBuffer(GL_ARRAY_BUFFER, *vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
  }
  glBindVertexArray(0);

  ui_ = std::make_unique<UiPainter>([this](const std::shared_ptr<Texture>& t) { return TextureHandle(t); });
}

GlRenderer::~GlRenderer() {
  ui_.reset();
  for (auto& [_, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (auto& [key, t] : textures_) {
    glDeleteTextures(1, &t.handle);
    if (auto tex = t.texture.lock()) tex->glHandle = 0;
  }
  glDeleteTextures(1, &whiteTex_);
  glDeleteBuffers(1, &instanceVbo_);
  glDeleteVertexArrays(1, &particleVao_);
  glDeleteBuffers(1, &particleVbo_);
  for (const auto& row : lit_)
    for (const LitProgram& p : row) glDeleteProgram(p.program);
  for (const LitProgram& p : palette_) glDeleteProgram(p.program);
  glDeleteProgram(upscaleProgram_);
  glDeleteVertexArrays(1, &upscaleVao_);
  glDeleteVertexArrays(1, &shadowVao_);
  glDeleteBuffers(1, &shadowVbo_);
  FreeSceneTarget();
  glDeleteProgram(flatProgram_);
}

void GlRenderer::DrawFrame(Scene* scene, const DrawList& ui, int width, int height, float dt) {
  width = std::max(1, width);
  height = std::max(1, height);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  if (scene) {
    // The 3D view at its share of the window; the camera keeps the window's aspect either way.
    const float scale = RenderSystem::CurrentQuality().resolutionScale;
    const int sw = std::max(1, int(std::lround(float(width) * scale))), sh = std::max(1, int(std::lround(float(height) * scale)));
    const bool offscreen = sw != width || sh != height;
    if (offscreen) {
      BindSceneTarget(sw, sh);
    } else if (target_.fbo) {
      FreeSceneTarget();  // back at full resolution: give the memory back
    }
    DrawScene(*scene, sw, sh);
    if (offscreen) PresentSceneTarget(width, height);
  } else {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  DrawUi(ui, width, height, dt);
  if (++frame_ % 120 == 0) Sweep();
}

void GlRenderer::BindSceneTarget(int width, int height) {
  SceneTarget& t = target_;
  if (t.fbo && (t.width != width || t.height != height || t.samples != windowSamples_)) FreeSceneTarget();
  if (!t.fbo) {
    t.width = width;
    t.height = height;
    t.samples = windowSamples_;
    glGenFramebuffers(1, &t.fbo);
    glGenTextures(1, &t.color);
    glBindTexture(GL_TEXTURE_2D, t.color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
    if (t.samples > 0) {
      // The window multisamples: so does the smaller view, resolved before it is stretched.
      glGenFramebuffers(1, &t.msFbo);
      glGenRenderbuffers(1, &t.msColor);
      glGenRenderbuffers(1, &t.msDepth);
      glBindRenderbuffer(GL_RENDERBUFFER, t.msColor);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, t.samples, GL_RGBA8, width, height);
      glBindRenderbuffer(GL_RENDERBUFFER, t.msDepth);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, t.samples, GL_DEPTH_COMPONENT24, width, height);
      glBindFramebuffer(GL_FRAMEBUFFER, t.msFbo);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.msColor);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.msDepth);
    } else {
      glGenRenderbuffers(1, &t.depth);
      glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      Log::Error("The scaled 3D view's target is not complete; drawing at full resolution");
      FreeSceneTarget();
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      return;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, t.samples > 0 ? t.msFbo : t.fbo);
  glViewport(0, 0, width, height);
}

void GlRenderer::PresentSceneTarget(int width, int height) {
  const SceneTarget& t = target_;
  if (!t.fbo) return;
  if (t.samples > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.fbo);
    glBlitFramebuffer(0, 0, t.width, t.height, 0, 0, t.width, t.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  }
  // Stretched with a drawn triangle rather than a blit: a blit into a multisampled window is
  // not allowed everywhere (GLES).
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glUseProgram(upscaleProgram_);
  glUniform1i(upscaleTex_, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, t.color);
  glBindVertexArray(upscaleVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
}

void GlRenderer::FreeSceneTarget() {
  SceneTarget& t = target_;
  glDeleteFramebuffers(1, &t.fbo);
  glDeleteFramebuffers(1, &t.msFbo);
  glDeleteTextures(1, &t.color);
  for (GLuint rb : {t.depth, t.msColor, t.msDepth}) glDeleteRenderbuffers(1, &rb);
  t = {};
}

GlRenderer::GpuMesh* GlRenderer::Upload(const std::shared_ptr<const Mesh>& mesh, bool instanced) {
  auto& g = meshes_[mesh.get()];
  bool stale = g.mesh.expired() || g.mesh.lock() != mesh;  // an address reused by a new mesh
  if (!stale && g.version == mesh->version()) return &g;
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
  }
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh->vertices.size() * sizeof(Vertex)), mesh->vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh->indices.size() * sizeof(uint32_t)), mesh->indices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, uv)));
  if (instanced)
    for (GLuint loc = 3; loc <= 10; ++loc) {
      glEnableVertexAttribArray(loc);
      glVertexAttribDivisor(loc, 1);
    }
  glBindVertexArray(0);
  g.mesh = mesh;
  g.version = mesh->version();
  return &g;
}

GLuint GlRenderer::TextureHandle(const std::shared_ptr<Texture>& tex) {
  if (!tex) return whiteTex_;
  auto& g = textures_[tex.get()];
  // A handle from another renderer (or a dead texture at the same address) is not ours.
  bool ours = g.handle && g.texture.lock() == tex && tex->glHandle == g.handle;
  if (!ours) {
    if (!g.handle) glGenTextures(1, &g.handle);
    g.texture = tex;
    tex->glHandle = g.handle;
    tex->glVersion = 0;
  }
  if (tex->glVersion != tex->version()) {
    glBindTexture(GL_TEXTURE_2D, g.handle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width(), tex->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 tex->rgba().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    tex->glVersion = tex->version();
  }
  return g.handle;
}

void GlRenderer::Sent(size_t triangles) {
  stats_.triangles += triangles;
  if (!handOverEvery_) return;
  sinceHandOver_ += triangles;
  if (sinceHandOver_ < handOverEvery_) return;
  glFlush();
  sinceHandOver_ = 0;
}

void GlRenderer::Sweep() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second.mesh.expired()) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.texture.expired()) {
      glDeleteTextures(1, &it->second.handle);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

namespace {
// Roughly how many pixels tall something of this diameter looks at this depth from the camera.
float PixelsAt(const Camera& cam, float diameter, float depth, int screenHeight) {
  float viewHeight;
  if (cam.orthographic) {
    viewHeight = 2 * cam.orthographicSize;
  } else {
    if (depth <= cam.nearClipPlane) return 1e9f;  // the camera is at or inside it
    viewHeight = 2 * depth * std::tan(glm::radians(cam.fieldOfView) * 0.5f);
  }
  return diameter / std::max(viewHeight, 1e-6f) * float(screenHeight);
}
float DistanceTo(const Bounds& b, const Vec3& eye) { return glm::length(glm::clamp(eye, b.min, b.max) - eye); }
// Where the fog begins, as a share of the view's draw distance.
constexpr float kFogStart = 0.55f;
// A thin batch is left out below this many pixels across.
constexpr float kDetailPixels = 1.0f;
// Chunks whose buildings go into the occlusion buffer: the nearest ones, up to this far (metres).
constexpr float kOccluderRange = 200.0f;
constexpr int kOccluderChunks = 24;
// Blob shadows farther than this from the eye are not drawn (metres).
constexpr float kShadowRange = 120.0f;
// Versions of an instanced mesh looked at (the finest and its coarser ones).
constexpr size_t kMaxLevels = 4;
// The same for a box: its bounding sphere's diameter at its nearest depth.
float ProjectedPixels(const Camera& cam, const Mat4& view, const Bounds& box, int screenHeight) {
  const float diameter = glm::length(box.size());
  return PixelsAt(cam, diameter, (view * Vec4(box.center(), 1)).z - diameter * 0.5f, screenHeight);
}
}  // namespace

void GlRenderer::DrawScene(Scene& scene, int, int height) {
  stats_ = {};
  Camera* cam = Camera::main();
  Color bg = cam ? cam->backgroundColor : Color::Black();
  glClearColor(bg.r, bg.g, bg.b, 1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!cam) return;

  const RenderQuality& quality = RenderSystem::CurrentQuality();
  const Mat4 view = cam->worldToCameraMatrix();
  const Mat4 viewProj = cam->projectionMatrix() * view;
  const Vec3 eye = cam->transform().position();
  Vec3 lightDir{0, -1, 0}, lightColor{0, 0, 0};
  if (Light* l = Light::Main()) {
    lightDir = l->direction();
    lightColor = Vec3(l->color.r, l->color.g, l->color.b) * l->intensity;
  }
  const Color amb = RenderSettings::ambientLight;

  // What is in view, from the scene's index: moving renderers one by one, static ones by chunk.
  RenderSystem& index = RenderSystem::Of(scene);
  index.Sync();
  const ViewVolume volume = ViewVolume::FromMatrix(viewProj, eye, cam->cullDistance, quality.drawDistance);
  index.Query(volume, inView_, chunksInView_);
  stats_.chunks = chunksInView_.size();
  // A view with a draw distance fades into the sky over its last part.
  const bool fog = volume.range > 0;
  auto fogFor = [&](bool vast) { return !fog ? kNoFog : vast ? kExactFog : kVertexFog; };
  const float fogEnd = volume.range, fogStart = volume.range * kFogStart;

  merged_.clear();
  opaque_.clear();
  transparent_.clear();
  paletted_.clear();
  auto add = [&](std::vector<Item>& solid, const Item& it, float alpha) { (alpha < 0.999f ? transparent_ : solid).push_back(it); };
  for (MeshRenderer* r : inView_) {
    auto mesh = r->meshData();
    if (!mesh || mesh->indices.empty()) continue;
    const Bounds box = r->BoundsOf(*mesh);
    Instance inst;
    inst.model = r->transform().localToWorldMatrix();
    for (const float pixels = ProjectedPixels(*cam, view, box, height); mesh->coarse && pixels < mesh->coarseBelowPixels;)
      mesh = mesh->coarse;
    GpuMesh* g = Upload(mesh);
    inst.normal = glm::transpose(glm::inverse(glm::mat3(inst.model)));
    const bool mirrored = glm::determinant(glm::mat3(inst.model)) < 0;
    const float depth = (view * inst.model[3]).z;
    const bool vast = std::max(box.size().x, box.size().z) > kVastSize;
    size_t slots = std::max<size_t>(1, std::min(mesh->subMeshCount(), r->sharedMaterials.size()));
    for (size_t i = 0; i < slots; ++i) {
      auto mat = r->sharedMaterials.empty() ? defaultMaterial_ : r->DrawMaterial(i);
      if (!mat) continue;
      Color c = mat->color();
      inst.color = {c.r, c.g, c.b, c.a};
      add(opaque_, Item{g, mesh->subMesh(i), TextureHandle(mat->mainTexture), mirrored, depth, inst, vast}, c.a);
    }
  }
  // Static chunks near to far, so that the depth test spares the shading of what lies behind.
  std::sort(chunksInView_.begin(), chunksInView_.end(),
            [](const RenderSystem::ChunkInView& a, const RenderSystem::ChunkInView& b) { return a.distance < b.distance; });
  // The buildings of the nearest chunks hide the chunks wholly behind them (a street-level view
  // of a city sees its streets, not its blocks).
  const bool occlude = !cam->orthographic;
  if (occlude) {
    occlusion_.Begin(viewProj, cam->nearClipPlane);
    int used = 0;
    for (const auto& in : chunksInView_) {
      if (in.distance > kOccluderRange || used++ >= kOccluderChunks) break;
      for (const Mat4& m : in.chunk->Occluders()) occlusion_.AddBox(m);
    }
  }
  for (const auto& in : chunksInView_) {
    if (occlude && occlusion_.Hidden(in.chunk->bounds)) {
      ++stats_.hiddenChunks;
      continue;
    }
    for (const StaticBatch& b : in.chunk->Batches()) {
      if ((!in.inside || b.cullDistance > 0) && !volume.Sees(b.bounds, b.cullDistance)) continue;
      // Thin things (markings, posts, kerbs) stop where they would be thinner than a pixel.
      if (b.detail > 0 && PixelsAt(*cam, b.detail, DistanceTo(b.bounds, eye), height) < kDetailPixels) continue;
      // A part of a chunk can lie behind the buildings that leave the rest of it in view.
      if (occlude && occlusion_.Hidden(b.bounds)) continue;
      if (!b.palette.empty()) {
        if (!b.merged->indices.empty()) paletted_.push_back({Upload(b.merged, false), b.merged->subMesh(0), &b});
        continue;
      }
      const auto& mat = b.material ? b.material : defaultMaterial_;
      const Color c = mat->color();
      const GLuint tex = TextureHandle(mat->mainTexture);
      if (b.merged) {
        if (b.merged->indices.empty()) continue;
        Instance inst{Mat4(1), glm::mat3(1), {c.r, c.g, c.b, c.a}};
        add(merged_, Item{Upload(b.merged), b.merged->subMesh(0), tex, false, (view * Vec4(b.bounds.center(), 1)).z, inst, b.vast},
            c.a);
        continue;
      }
      // The chain of versions, finest first: each pose takes the coarsest its own distance allows
      // (a chunk's trees go from 480 triangles near the eye to 48 at its far side).
      struct Level {
        std::shared_ptr<const Mesh> mesh;
        SubMesh range;
        GpuMesh* gpu = nullptr;
      };
      Level levels[kMaxLevels];
      size_t count = 0;
      levels[count++] = {b.mesh, b.subMesh};
      while (count < kMaxLevels) {
        const Level& last = levels[count - 1];
        const auto& coarse = last.mesh->coarse;
        if (!coarse || coarse->subMeshCount() != last.mesh->subMeshCount()) break;
        size_t slot = 0;
        while (slot + 1 < last.mesh->subMeshCount() && last.mesh->subMesh(slot).firstIndex != last.range.firstIndex) ++slot;
        levels[count++] = {coarse, coarse->subMesh(slot)};
      }
      const float radius = b.largest * 0.5f;
      const bool vast = b.largest > kVastSize;
      for (const Mat4& pose : b.poses) {
        const Vec3 at(pose[3]);
        if (occlude && in.distance <= kOccluderRange && occlusion_.Hidden(Bounds{at - Vec3(radius), at + Vec3(radius)})) continue;
        const float pixels = PixelsAt(*cam, b.largest, std::max(in.distance, glm::length(at - eye) - radius), height);
        size_t k = 0;
        while (k + 1 < count && pixels < levels[k].mesh->coarseBelowPixels) ++k;
        Level& level = levels[k];
        if (!level.gpu) level.gpu = Upload(level.mesh);
        Instance inst{pose, glm::transpose(glm::inverse(glm::mat3(pose))), {c.r, c.g, c.b, c.a}};
        add(opaque_, Item{level.gpu, level.range, tex, b.mirrored, (view * pose[3]).z, inst, vast}, c.a);
      }
    }
  }
  // Opaque objects go in groups of the same mesh, range, texture and winding; transparent ones
  // one by one from far to near so that blending sees what lies behind.
  auto key = [](const Item& i) { return std::tuple(i.mesh->vao, i.range.firstIndex, i.range.indexCount, i.tex, i.mirrored, i.vast); };
  std::sort(opaque_.begin(), opaque_.end(), [&](const Item& a, const Item& b) { return key(a) < key(b); });
  std::sort(transparent_.begin(), transparent_.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });

  instances_.clear();
  for (const auto& it : merged_) instances_.push_back(it.inst);
  for (const auto& it : opaque_) instances_.push_back(it.inst);
  for (const auto& it : transparent_) instances_.push_back(it.inst);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  if (instances_.size() > instanceCapacity_) {
    // Grows by doubling, so the buffer is re-made only a few times in a run.
    instanceCapacity_ = std::max(instances_.size(), instanceCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_ * sizeof(Instance)), nullptr, GL_STREAM_DRAW);
  }
  if (!instances_.empty())
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(instances_.size() * sizeof(Instance)), instances_.data());

  auto setUp = [&](const LitProgram& p) {
    glUseProgram(p.program);
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniform3f(p.lightDir, lightDir.x, lightDir.y, lightDir.z);
    glUniform3f(p.lightColor, lightColor.x, lightColor.y, lightColor.z);
    glUniform3f(p.ambient, amb.r, amb.g, amb.b);
    glUniform3f(p.eye, eye.x, eye.y, eye.z);
    glUniform1i(p.tex, 0);
    if (fog) {
      glUniform3f(p.fogColor, bg.r, bg.g, bg.b);
      glUniform2f(p.fog, fogStart, 1.0f / std::max(1e-3f, fogEnd - fogStart));
    }
  };
  for (const auto& row : lit_)
    for (const LitProgram& p : row) setUp(p);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);

  // Merged static geometry first, near to far, the vast ground last: one draw a batch, its
  // colours from the palette.
  std::stable_partition(paletted_.begin(), paletted_.end(), [](const PaletteDraw& d) { return !d.batch->vast; });
  if (!paletted_.empty()) {
    for (const LitProgram& p : palette_) setUp(p);
    glFrontFace(GL_CW);
    const LitProgram* used = nullptr;
    for (const PaletteDraw& d : paletted_) {
      const LitProgram& p = palette_[fogFor(d.batch->vast)];
      if (&p != used) glUseProgram((used = &p)->program);
      paletteScratch_.clear();
      for (const auto& m : d.batch->palette) {
        const Color c = (m ? m : defaultMaterial_)->color();
        paletteScratch_.insert(paletteScratch_.end(), {c.r, c.g, c.b, 1.0f});
      }
      glUniform4fv(p.palette, GLsizei(d.batch->palette.size()), paletteScratch_.data());
      glBindVertexArray(d.mesh->vao);
      glDrawElements(GL_TRIANGLES, GLsizei(d.range.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<void*>(size_t(d.range.firstIndex) * sizeof(uint32_t)));
      ++stats_.drawCalls;
      Sent(d.range.indexCount / 3);
    }
  }

  GLuint usedProgram = 0;
  GLuint boundTex = 0;
  // Draws `count` items sharing mesh, range, texture and winding, from instance slot `slot` on.
  auto draw = [&](const Item& it, size_t slot, size_t count) {
    glBindVertexArray(it.mesh->vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const size_t base = slot * sizeof(Instance);
    for (int col = 0; col < 4; ++col)
      glVertexAttribPointer(3 + col, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<void*>(base + offsetof(Instance, model) + col * sizeof(Vec4)));
    for (int col = 0; col < 3; ++col)
      glVertexAttribPointer(7 + col, 3, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            reinterpret_cast<void*>(base + offsetof(Instance, normal) + col * sizeof(Vec3)));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(base + offsetof(Instance, color)));
    if (it.tex != boundTex) glBindTexture(GL_TEXTURE_2D, boundTex = it.tex);
    if (GLuint p = lit_[it.tex != whiteTex_][fogFor(it.vast)].program; p != usedProgram) glUseProgram(usedProgram = p);
    // Our triangles wind clockwise on screen when seen from the front (the view is left-handed);
    // a mirroring scale flips that.
    glFrontFace(it.mirrored ? GL_CCW : GL_CW);
    glDrawElementsInstanced(GL_TRIANGLES, GLsizei(it.range.indexCount), GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(size_t(it.range.firstIndex) * sizeof(uint32_t)), GLsizei(count));
    ++stats_.drawCalls;
    Sent(it.range.indexCount / 3 * count);
  };
  for (size_t i = 0; i < merged_.size(); ++i) draw(merged_[i], i, 1);
  for (size_t i = 0; i < opaque_.size();) {
    size_t j = i + 1;
    while (j < opaque_.size() && key(opaque_[j]) == key(opaque_[i])) ++j;
    draw(opaque_[i], merged_.size() + i, j - i);
    i = j;
  }
  glBindVertexArray(0);
  glDisable(GL_CULL_FACE);
  if (quality.shadows) DrawShadows(scene, viewProj, eye, fog ? fogStart : kShadowRange);
  if (!transparent_.empty()) {
    glEnable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    const size_t first = merged_.size() + opaque_.size();
    for (size_t i = 0; i < transparent_.size(); ++i) draw(transparent_[i], first + i, 1);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
  }

  Vec3 right = cam->transform().right(), up = cam->transform().up();
  DrawParticles(scene, viewProj, right, up);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  // The rest of the view goes to the rasteriser's threads while the UI is sent.
  if (handOverEvery_) glFlush();
  sinceHandOver_ = 0;
}

void GlRenderer::DrawShadows(Scene& scene, const Mat4& viewProj, const Vec3& eye, float range) {
  // Each blob is a fan from a dark centre to a clear rim: the colours blend into a soft edge
  // with no texture. Only near ones: far away they are a few pixels under a car.
  constexpr int kRim = 16;
  auto& v = shadowScratch_;
  v.clear();
  for (Component* c : scene.ComponentsOfKind<BlobShadow>()) {
    if (!c->isActiveAndEnabled()) continue;
    auto* blob = static_cast<const BlobShadow*>(c);
    const Transform& t = blob->transform();
    const Vec3 at = t.position() + Vec3(0, blob->lift, 0);
    if (glm::length(at - eye) > std::min(range, kShadowRange)) continue;
    Vec3 forward = t.forward();
    forward.y = 0;
    forward = glm::length(forward) > 1e-4f ? glm::normalize(forward) : Vec3(0, 0, 1);
    const Vec3 side{forward.z, 0, -forward.x};
    const float a = std::clamp(blob->opacity, 0.0f, 1.0f);
    auto rim = [&](int k) {
      const float angle = float(k) / float(kRim) * 6.2831853f;
      return at + side * (std::cos(angle) * blob->size.x * 0.5f) + forward * (std::sin(angle) * blob->size.y * 0.5f);
    };
    for (int k = 0; k < kRim; ++k) {
      // Wound so the fan faces up (cull faces is off here anyway).
      const Vec3 p0 = rim(k), p1 = rim(k + 1);
      v.insert(v.end(), {at.x, at.y, at.z, 0, 0, 0, a, p1.x, p1.y, p1.z, 0, 0, 0, 0, p0.x, p0.y, p0.z, 0, 0, 0, 0});
    }
  }
  if (v.empty()) return;
  // Pulled towards the eye so the road under it does not win the depth test.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-2, -2);
  DrawBlended(shadowVao_, shadowVbo_, shadowCapacity_, v, viewProj);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_BLEND);
  ++stats_.drawCalls;
}

void GlRenderer::DrawBlended(GLuint vao, GLuint vbo, size_t& capacity, const std::vector<float>& v, const Mat4& viewProj) {
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  if (v.size() > capacity) {
    // Grow by doubling, so the buffer is re-made only a few times over a run.
    capacity = std::max(v.size(), capacity * 2);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(capacity * sizeof(float)), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(v.size() * sizeof(float)), v.data());
  glUseProgram(flatProgram_);
  glUniformMatrix4fv(flat_.viewProj, 1, GL_FALSE, &viewProj[0][0]);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(v.size() / 7));
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

void GlRenderer::DrawParticles(Scene& scene, const Mat4& viewProj, const Vec3& right, const Vec3& up) {
  auto& v = particleScratch_;
  v.clear();
  for (Component* c : scene.ComponentsOfKind<ParticleSystem>()) {
    if (!c->isActiveAndEnabled()) continue;
    auto* ps = static_cast<const ParticleSystem*>(c);
    for (const Particle& p : ps->particles()) {
      Vec3 r = right * (p.size * 0.5f), u = up * (p.size * 0.5f);
      Vec3 corners[6] = {p.position - r - u, p.position + r - u, p.position + r + u,
                         p.position - r - u, p.position + r + u, p.position - r + u};
      for (const Vec3& c : corners) v.insert(v.end(), {c.x, c.y, c.z, p.color.r, p.color.g, p.color.b, p.color.a});
    }
  }
  if (v.empty()) return;
  DrawBlended(particleVao_, particleVbo_, particleCapacity_, v, viewProj);
}

void GlRenderer::DrawUi(const DrawList& ui, int width, int height, float) { ui_->Draw(ui, width, height); }

size_t GlRenderer::lastUiDrawCalls() const { return ui_->lastDrawCalls(); }

std::shared_ptr<Texture> GlRenderer::ReadFrame(int width, int height) const {
  width = std::max(1, width);
  height = std::max(1, height);
  auto t = std::make_shared<Texture>(width, height, Color::Black());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  GLuint resolved = 0, color = 0;
  if (windowSamples_ > 0) {
    // A multisampled back buffer is resolved first, as the swap would show it.
    glGenFramebuffers(1, &resolved);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved);
  }
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, t->mutableRgba().data());
  if (resolved) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &resolved);
    glDeleteRenderbuffers(1, &color);
  }
  t->name = "frame";
  return t;
}

}  // namespace engine
