#pragma once
// Draws the UI draw list over the frame, in its order: flat quads, pictures, text and rounded
// boxes go through three small programs (flat, rounded box, pictures and glyphs: each pixel
// pays only for its kind) and, where they can, one texture (the UI atlas: the font's distance
// fields and the UI's pictures). A batch breaks where the kind or the clip rectangle changes or
// a picture keeps its own texture (larger than the atlas takes, or with texture coordinates
// outside 0..1).
//
// Glyphs are drawn from distance fields (sharp at every size); a rounded box is its distance
// worked out per pixel at the size it is shown, its edge smoothed over one pixel, filled or as
// an outline.
#include <functional>
#include <memory>
#include <vector>

#include "engine/backend/sdl/Gl.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UiAtlas.h"

namespace engine {

class Texture;

class UiPainter {
 public:
  // ownTexture: the GL handle of a texture outside the atlas.
  explicit UiPainter(std::function<GLuint(const std::shared_ptr<Texture>&)> ownTexture);  // needs a current GL context
  ~UiPainter();
  UiPainter(const UiPainter&) = delete;
  UiPainter& operator=(const UiPainter&) = delete;

  void Draw(const DrawList& ui, int width, int height);
  // Draw calls of the last Draw (tests and benches).
  size_t lastDrawCalls() const { return drawCalls_; }
  const UiAtlas& atlas() const { return *atlas_; }

 private:
  struct Vertex {
    float x, y, u, v;
    uint32_t color;
    float bx, by, hw, hh;     // rounded boxes: pixels from the centre, half size
    float mode, radius, line; // 0 picture, 1 glyph (radius: its edge's half width), 2 rounded box, 3 flat
  };
  // The programs, by what a batch draws: pictures and glyphs, rounded boxes, flat quads.
  enum { kPicture, kBox, kFlat, kPrograms };
  struct Program {
    GLuint program = 0;
    GLint screen = -1, tex = -1;
  };
  struct Batch {
    GLuint texture;
    int program;
    bool clip;
    int x0, y0, x1, y1;  // scissor, pixels from the top left
    size_t firstIndex, indexCount;
  };
  // `reach`: the box coordinates of the corners (a rounded box's quad reaches past its half size).
  void Quad(const Vec2 corners[4], const Vec2 uv[4], uint32_t color, float mode, Vec2 reach = {0, 0}, Vec2 half = {0, 0},
            float radius = 0, float line = 0);
  void Use(GLuint texture, int program, const DrawCommand& c, int width, int height);

  std::function<GLuint(const std::shared_ptr<Texture>&)> ownTexture_;
  std::unique_ptr<UiAtlas> atlas_;
  TextLayout layout_;
  Program programs_[kPrograms];
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0, atlasTex_ = 0;
  std::vector<Vertex> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<Batch> batches_;
  std::vector<PlacedGlyph> glyphs_;
  size_t drawCalls_ = 0;
};

}  // namespace engine
