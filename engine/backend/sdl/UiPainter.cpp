#include "engine/backend/sdl/UiPainter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/backend/sdl/GlShader.h"
#include "engine/render/FontRaster.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {

// Pixel positions from the top left; the box and shape attributes pass through untouched.
const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aBox;
layout(location = 4) in vec3 aShape;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vShade;
out vec4 vBox;
flat out vec3 vShape;
void main() {
  vUv = aUv;
  vShade = aColor;
  vBox = aBox;
  vShape = aShape;
  gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// Mode 0: the colour times the texture. Mode 1: a glyph, whose distance field (alpha, 0.5 on the
// outline) is smoothed over one screen pixel: the field's change across a pixel comes with the
// vertex (the glyph's scale is known there), which spares the software rasteriser a derivative
// per pixel. Mode 2: a rounded box's coverage from its signed distance in pixels, as an outline
// when a width is given. Mode 3: a flat colour. One program per kind (PICTURE for modes 0 and 1,
// BOX, FLAT): a software rasteriser works out every side of a branch for every pixel, so one
// program for all would read the texture and work out a box's distance even for a flat bar.
const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vShade;
in vec4 vBox;
flat in vec3 vShape;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
#if defined(FLAT)
  fragColor = vShade;
#elif defined(BOX)
  float r = vShape.y;
  vec2 q = abs(vBox.xy) - vBox.zw + vec2(r);
  float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
  d = vShape.z > 0.0 ? abs(d + vShape.z * 0.5) - vShape.z * 0.5 : d;
  fragColor = vec4(vShade.rgb, vShade.a * clamp(0.5 - d, 0.0, 1.0));
#else
  vec4 t = texture(uTex, vUv);
  vec4 glyph = vec4(vShade.rgb, vShade.a * smoothstep(0.5 - vShape.y, 0.5 + vShape.y, t.a));
  fragColor = vShape.x < 0.5 ? vShade * t : glyph;
#endif
}
)";

uint32_t Pack(const Color& c) {
  auto b = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return b(c.r) | b(c.g) << 8 | b(c.b) << 16 | b(c.a) << 24;  // bytes r, g, b, a in memory
}

bool InUnitSquare(Vec2 a, Vec2 b) {
  return std::min(a.x, b.x) >= 0 && std::min(a.y, b.y) >= 0 && std::max(a.x, b.x) <= 1 && std::max(a.y, b.y) <= 1;
}

std::shared_ptr<const SdfFont> LoadUiFont() {
  Fonts fonts;  // the same faces as text in the world
  auto font = std::make_shared<const SdfFont>(fonts.regular());
  return font->ok() ? font : nullptr;
}

}  // namespace

UiPainter::UiPainter(std::function<GLuint(const std::shared_ptr<Texture>&)> ownTexture)
    : ownTexture_(std::move(ownTexture)), atlas_(std::make_unique<UiAtlas>(LoadUiFont())) {
  const char* prefixes[kPrograms] = {"#version 330 core\n", "#version 330 core\n#define BOX\n", "#version 330 core\n#define FLAT\n"};
  for (int i = 0; i < kPrograms; ++i) {
    programs_[i].program = LinkProgram(kUiVertex, kUiFragment, prefixes[i]);
    programs_[i].screen = glGetUniformLocation(programs_[i].program, "uScreen");
    programs_[i].tex = glGetUniformLocation(programs_[i].program, "uTex");
  }

  glGenTextures(1, &atlasTex_);
  glBindTexture(GL_TEXTURE_2D, atlasTex_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, atlas_->size(), atlas_->size(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               atlas_->pixels().data());
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  atlas_->TakeDirty(x0, y0, x1, y1);  // all of it just went up

  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  auto at = [](size_t offset) { return reinterpret_cast<void*>(offset); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, u)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), at(offsetof(Vertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, bx)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), at(offsetof(Vertex, mode)));
  glBindVertexArray(0);
}

UiPainter::~UiPainter() {
  for (const Program& p : programs_) glDeleteProgram(p.program);
  glDeleteTextures(1, &atlasTex_);
  glDeleteVertexArrays(1, &vao_);
  glDeleteBuffers(1, &vbo_);
  glDeleteBuffers(1, &ibo_);
}

void UiPainter::Quad(const Vec2 c[4], const Vec2 uv[4], uint32_t color, float mode, Vec2 reach, Vec2 half, float radius,
                     float line) {
  const auto base = uint32_t(vertices_.size());
  // Box coordinates of bottom-left, top-left, top-right, bottom-right.
  const Vec2 box[4] = {{-reach.x, -reach.y}, {-reach.x, reach.y}, {reach.x, reach.y}, {reach.x, -reach.y}};
  for (int i = 0; i < 4; ++i)
    vertices_.push_back({c[i].x, c[i].y, uv[i].x, uv[i].y, color, box[i].x, box[i].y, half.x, half.y, mode, radius, line});
  for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base + k);
  batches_.back().indexCount += 6;
}

void UiPainter::Use(GLuint texture, int program, const DrawCommand& c, int width, int height) {
  Batch b{texture, program, c.clip, 0, 0, width, height, indices_.size(), 0};
  if (c.clip) {
    b.x0 = std::max(0, int(c.clipMin.x));
    b.y0 = std::max(0, int(c.clipMin.y));
    b.x1 = std::min(width, int(std::ceil(c.clipMax.x)));
    b.y1 = std::min(height, int(std::ceil(c.clipMax.y)));
  }
  if (!batches_.empty()) {
    const Batch& last = batches_.back();
    if (last.texture == b.texture && last.program == b.program && last.x0 == b.x0 && last.y0 == b.y0 && last.x1 == b.x1 && last.y1 == b.y1) return;
    if (last.indexCount == 0) batches_.pop_back();
  }
  batches_.push_back(b);
}

void UiPainter::Draw(const DrawList& ui, int width, int height) {
  drawCalls_ = 0;
  atlas_->BeginFrame();
  vertices_.clear();
  indices_.clear();
  batches_.clear();
  const GLuint atlasTex = atlasTex_;
  const Vec2 white = atlas_->whiteUv();
  const Vec2 whiteUv[4] = {white, white, white, white};

  for (const DrawCommand& c : ui.commands) {
    if (c.color.a <= 0) continue;
    const uint32_t col = Pack(c.color);
    if (c.kind == DrawCommand::Kind::Quad) {
      if (c.cornerRadius > 0) {
        // The quad's own axes and half size in pixels (it may be turned); grown by a pixel all
        // round so that the smoothed edge has room.
        const Vec2 across = c.corners[3] - c.corners[0], up = c.corners[1] - c.corners[0];
        const float w = glm::length(across), h = glm::length(up);
        if (w <= 0 || h <= 0) continue;
        const Vec2 ux = across / w, uy = up / h;
        const Vec2 half{w * 0.5f, h * 0.5f};
        const Vec2 centre = (c.corners[0] + c.corners[2]) * 0.5f;
        const Vec2 grown = half + Vec2(1, 1);
        const Vec2 corners[4] = {centre - ux * grown.x - uy * grown.y, centre - ux * grown.x + uy * grown.y,
                                 centre + ux * grown.x + uy * grown.y, centre + ux * grown.x - uy * grown.y};
        const float radius = std::min({c.cornerRadius, half.x, half.y});
        const float line = c.outline > 0 ? std::min(c.outline, std::min(half.x, half.y)) : 0;
        Use(atlasTex, kBox, c, width, height);
        Quad(corners, whiteUv, col, 2, grown, half, radius, line);
        continue;
      }
      if (!c.texture) {
        Use(atlasTex, kFlat, c, width, height);
        Quad(c.corners, whiteUv, col, 3);
        continue;
      }
      // Texture rows run bottom-up, so uvMax.y is the top edge.
      Vec2 a = c.uvMin, b = c.uvMax;
      GLuint tex = 0;
      if (const UiAtlas::Place* p = InUnitSquare(a, b) ? atlas_->Picture(c.texture) : nullptr) {
        const Vec2 span = p->uvMax - p->uvMin;
        a = p->uvMin + a * span;
        b = p->uvMin + b * span;
        tex = atlasTex;
      } else {
        tex = ownTexture_(c.texture);
      }
      const Vec2 uv[4] = {{a.x, a.y}, {a.x, b.y}, {b.x, b.y}, {b.x, a.y}};
      Use(tex, kPicture, c, width, height);
      Quad(c.corners, uv, col, 0);
      continue;
    }
    if (c.text.empty()) continue;
    const float x0 = std::min({c.corners[0].x, c.corners[1].x, c.corners[2].x, c.corners[3].x});
    const float x1 = std::max({c.corners[0].x, c.corners[1].x, c.corners[2].x, c.corners[3].x});
    const float y0 = std::min({c.corners[0].y, c.corners[1].y, c.corners[2].y, c.corners[3].y});
    const float y1 = std::max({c.corners[0].y, c.corners[1].y, c.corners[2].y, c.corners[3].y});
    glyphs_.clear();
    layout_.Lay(*atlas_, c.text, std::max(1.0f, c.fontSize), {x0, y0}, {x1, y1}, c.align, glyphs_);
    if (glyphs_.empty()) continue;
    Use(atlasTex, kPicture, c, width, height);
    // Half the field's change across one screen pixel: the field falls 1 / (2 spread) a texel,
    // and a texel is size / base size pixels.
    const float halfPixel = 0.5f / (2.0f * float(SdfFont::kSpread)) * SdfFont::kBaseSize / std::max(1.0f, c.fontSize);
    for (const PlacedGlyph& g : glyphs_) {
      const UiAtlas::Place& p = g.glyph->place;
      const Vec2 corners[4] = {{g.min.x, g.max.y}, g.min, {g.max.x, g.min.y}, g.max};
      const Vec2 uv[4] = {p.uvMin, {p.uvMin.x, p.uvMax.y}, p.uvMax, {p.uvMax.x, p.uvMin.y}};
      Quad(corners, uv, col, 1, {0, 0}, {0, 0}, std::min(halfPixel, 0.5f));
    }
  }
  if (indices_.empty()) return;

  glBindTexture(GL_TEXTURE_2D, atlasTex_);
  if (int x0 = 0, y0 = 0, x1 = 0, y1 = 0; atlas_->TakeDirty(x0, y0, x1, y1)) {
    // New glyphs and changed pictures: only the rectangle they touched goes up.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, atlas_->size());
    glTexSubImage2D(GL_TEXTURE_2D, 0, x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE,
                    &atlas_->pixels()[(size_t(y0) * size_t(atlas_->size()) + size_t(x0)) * 4]);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }

  glViewport(0, 0, width, height);  // the UI covers the window, whatever the scene drew at
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_SCISSOR_TEST);
  for (const Program& p : programs_) {
    glUseProgram(p.program);
    glUniform2f(p.screen, float(width), float(height));
    glUniform1i(p.tex, 0);
  }
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices_.size() * sizeof(Vertex)), vertices_.data(), GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices_.size() * sizeof(uint32_t)), indices_.data(), GL_STREAM_DRAW);
  GLuint bound = atlasTex_;
  int used = -1;
  for (const Batch& b : batches_) {
    if (b.indexCount == 0 || b.x1 <= b.x0 || b.y1 <= b.y0) continue;
    glScissor(b.x0, height - b.y1, b.x1 - b.x0, b.y1 - b.y0);
    if (b.program != used) glUseProgram(programs_[used = b.program].program);
    if (b.texture != bound) glBindTexture(GL_TEXTURE_2D, bound = b.texture);
    glDrawElements(GL_TRIANGLES, GLsizei(b.indexCount), GL_UNSIGNED_INT, reinterpret_cast<void*>(b.firstIndex * sizeof(uint32_t)));
    ++drawCalls_;
  }
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

}  // namespace engine
