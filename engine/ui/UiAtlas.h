#pragma once
// One picture for everything the UI draws from pixels: a white block for flat colours and
// rounded shapes, the font's glyphs as distance fields, and the UI's pictures (sprites and other
// small textures), each placed on first use. A canvas then draws with one texture bound, in
// one draw call where nothing else breaks it, which matters most to a software GL driver.
//
// Pixels are RGBA with rows bottom-up (as GL stores them, v up). A glyph keeps its distance in
// alpha over white. Every place keeps a border of its own edge pixels, so that filtering at a
// picture's edge never reads its neighbour. When a new picture finds no room and some placed
// picture has died since, the atlas starts again empty at the next BeginFrame.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/SdfFont.h"

namespace engine {

class Texture;

class UiAtlas {
 public:
  static constexpr int kDefaultSize = 2048;
  static constexpr int kMaxPicture = 512;  // larger pictures keep their own texture

  struct Place {
    Vec2 uvMin{0, 0}, uvMax{0, 0};  // v up: uvMin is the bottom left
  };
  struct Glyph {
    Place place;             // empty for a glyph without ink
    float left = 0, top = 0; // from the pen, pixels of the font's base size (y down)
    float width = 0, height = 0;
    float advance = 0;
    bool ink = false;
  };

  // The font may be null or not ok: then no glyph is drawn.
  explicit UiAtlas(std::shared_ptr<const SdfFont> font, int size = kDefaultSize);

  int size() const { return size_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  const SdfFont* font() const { return font_ && font_->ok() ? font_.get() : nullptr; }

  // Starts a frame: empties the atlas if it asked to start again.
  void BeginFrame();
  // The centre of the white block.
  Vec2 whiteUv() const { return white_; }
  // Where a picture is, placed or refreshed (when its version moved) as needed; null when it is
  // too large or finds no room (the caller binds its own texture).
  const Place* Picture(const std::shared_ptr<Texture>& texture);
  // A code point's glyph, made on first use; a code point the font lacks shows as U+FFFD (or
  // '?'); null without a font or room.
  const Glyph* GlyphOf(int codepoint);
  // The font's kerning between two code points at its base size (remembered).
  float Kerning(int left, int right);
  // The pixels changed since the last call, [x0, x1) x [y0, y1); false when none.
  bool TakeDirty(int& x0, int& y0, int& x1, int& y1);

  size_t pictureCount() const { return pictures_.size(); }
  size_t glyphCount() const { return glyphs_.size(); }

 private:
  struct Shelf {
    int y, height, x;
  };
  struct PictureEntry {
    std::weak_ptr<Texture> texture;
    uint64_t version = 0;
    int x = 0, y = 0;  // the picture's own first pixel (inside its border)
    Place place;
  };
  void Reset();
  // A free rectangle of w x h; false when full.
  bool Allocate(int w, int h, int& x, int& y);
  void MarkDirty(int x0, int y0, int x1, int y1);
  // Copies w x h RGBA rows (bottom-up) to x, y and repeats its edges over a border.
  void Blit(const uint8_t* rgba, int w, int h, int x, int y);
  Place PlaceOf(int x, int y, int w, int h) const;

  std::shared_ptr<const SdfFont> font_;
  int size_;
  std::vector<uint8_t> pixels_;
  std::vector<Shelf> shelves_;
  int nextShelfY_ = 0;
  Vec2 white_{0, 0};
  std::unordered_map<const Texture*, PictureEntry> pictures_;
  std::unordered_map<int, Glyph> glyphs_;
  std::unordered_map<uint64_t, float> kerning_;
  bool resetWanted_ = false;
  int dirtyX0_ = 0, dirtyY0_ = 0, dirtyX1_ = 0, dirtyY1_ = 0;
};

}  // namespace engine
