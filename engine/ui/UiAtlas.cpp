/*
 * Packs glyphs and pictures into one square pixel buffer and hands out their uv rectangles.
 * Picture and GlyphOf look in their maps first; on a miss they reserve a bordered rectangle with
 * Allocate, fill it with Blit and remember the place. Blit widens the dirty rectangle, which
 * TakeDirty hands over and clears. Space is never given back singly: a failed Allocate can ask for
 * a Reset, which waits for BeginFrame because it empties the maps that returned pointers point
 * into.
 */
#include "engine/ui/UiAtlas.h"

#include <algorithm>
#include <cstring>

#include "engine/render/Texture.h"

namespace engine {
namespace {
constexpr int kBorder = 2;  // pixels of repeated edge round every place
constexpr int kWhite = 4;   // the white block's side
}  // namespace

UiAtlas::UiAtlas(std::shared_ptr<const SdfFont> font, int size) : font_(std::move(font)), size_(std::max(16, size)) {
  pixels_.assign(size_t(size_) * size_t(size_) * 4, 0);
  Reset();
}

void UiAtlas::Reset() {
  std::fill(pixels_.begin(), pixels_.end(), uint8_t(0));
  shelves_.clear();
  nextShelfY_ = 0;
  pictures_.clear();
  glyphs_.clear();
  resetWanted_ = false;
  // The white block goes first, while the atlas is empty, so it finds room even at the smallest
  // size of 16: it needs 4 + 2 * 2 = 8 pixels a side.
  int x = 0, y = 0;
  Allocate(kWhite + 2 * kBorder, kWhite + 2 * kBorder, x, y);
  std::vector<uint8_t> white(size_t(kWhite) * kWhite * 4, 255);
  Blit(white.data(), kWhite, kWhite, x + kBorder, y + kBorder);
  // Uses the middle of the block, so filtering there reads white alone: pixel 4 of 2048 gives 4 /
  // 2048.
  white_ = {(float(x + kBorder) + kWhite * 0.5f) / float(size_), (float(y + kBorder) + kWhite * 0.5f) / float(size_)};
  MarkDirty(0, 0, size_, size_);
}

void UiAtlas::BeginFrame() {
  if (resetWanted_) Reset();
}

// Shelves are rows filled from left to right. A height of 20 accepts shelves 20 to 29 high (20 + 5
// + 4); a taller one is used only when no new shelf fits below the last.
bool UiAtlas::Allocate(int w, int h, int& x, int& y) {
  if (w > size_ || h > size_) return false;
  // The lowest shelf that fits without wasting much of its height, else a new shelf, else any.
  Shelf* best = nullptr;
  for (Shelf& s : shelves_)
    if (s.height >= h && s.height <= h + h / 4 + 4 && s.x + w <= size_ && (!best || s.height < best->height)) best = &s;
  if (!best && nextShelfY_ + h <= size_) {
    shelves_.push_back({nextShelfY_, h, 0});
    nextShelfY_ += h;
    best = &shelves_.back();
  }
  if (!best)
    for (Shelf& s : shelves_)
      if (s.height >= h && s.x + w <= size_ && (!best || s.height < best->height)) best = &s;
  if (!best) {
    // Full: start again once the pictures that died have left room to gain.
    for (const auto& [key, e] : pictures_)
      if (e.texture.expired()) resetWanted_ = true;
    return false;
  }
  x = best->x;
  y = best->y;
  best->x += w;
  return true;
}

void UiAtlas::MarkDirty(int x0, int y0, int x1, int y1) {
  x0 = std::max(0, x0);
  y0 = std::max(0, y0);
  x1 = std::min(size_, x1);
  y1 = std::min(size_, y1);
  if (x1 <= x0 || y1 <= y0) return;
  // x1 <= x0 means nothing is dirty, so the first change replaces the rectangle instead of joining
  // with 0, 0. Later ones grow it to cover both, with whatever lies between.
  if (dirtyX1_ <= dirtyX0_) {
    dirtyX0_ = x0, dirtyY0_ = y0, dirtyX1_ = x1, dirtyY1_ = y1;
    return;
  }
  dirtyX0_ = std::min(dirtyX0_, x0);
  dirtyY0_ = std::min(dirtyY0_, y0);
  dirtyX1_ = std::max(dirtyX1_, x1);
  dirtyY1_ = std::max(dirtyY1_, y1);
}

bool UiAtlas::TakeDirty(int& x0, int& y0, int& x1, int& y1) {
  if (dirtyX1_ <= dirtyX0_) return false;
  x0 = dirtyX0_, y0 = dirtyY0_, x1 = dirtyX1_, y1 = dirtyY1_;
  dirtyX0_ = dirtyY0_ = dirtyX1_ = dirtyY1_ = 0;
  return true;
}

// x, y is the first pixel inside the border, so the caller must have reserved kBorder more on each
// side. With h = 8 the rows run from -2 to 9; -2 and -1 repeat row 0, 8 and 9 repeat row 7.
void UiAtlas::Blit(const uint8_t* rgba, int w, int h, int x, int y) {
  const size_t rowBytes = size_t(w) * 4;
  for (int row = -kBorder; row < h + kBorder; ++row) {
    const int from = std::clamp(row, 0, h - 1);
    uint8_t* out = &pixels_[(size_t(y + row) * size_t(size_) + size_t(x)) * 4];
    std::memcpy(out, rgba + size_t(from) * rowBytes, rowBytes);
    for (int b = 1; b <= kBorder; ++b) {
      std::memcpy(out - b * 4, out, 4);
      std::memcpy(out + (size_t(w) + size_t(b) - 1) * 4, out + (size_t(w) - 1) * 4, 4);
    }
  }
  MarkDirty(x - kBorder, y - kBorder, x + w + kBorder, y + h + kBorder);
}

UiAtlas::Place UiAtlas::PlaceOf(int x, int y, int w, int h) const {
  const float s = float(size_);
  return {{float(x) / s, float(y) / s}, {float(x + w) / s, float(y + h) / s}};
}

const UiAtlas::Place* UiAtlas::Picture(const std::shared_ptr<Texture>& texture) {
  if (!texture) return nullptr;
  const int w = texture->width(), h = texture->height();
  if (w <= 0 || h <= 0 || w > kMaxPicture || h > kMaxPicture) return nullptr;
  auto it = pictures_.find(texture.get());
  // The map is keyed by raw address, which a new texture can get after the old one died; the weak
  // pointer tells them apart. The old rectangle stays taken until Reset.
  if (it != pictures_.end() && it->second.texture.lock() != texture) {
    pictures_.erase(it);  // a dead picture's address, reused
    it = pictures_.end();
  }
  if (it == pictures_.end()) {
    int x = 0, y = 0;
    if (!Allocate(w + 2 * kBorder, h + 2 * kBorder, x, y)) return nullptr;
    PictureEntry e;
    e.texture = texture;
    e.x = x + kBorder;
    e.y = y + kBorder;
    e.place = PlaceOf(e.x, e.y, w, h);
    it = pictures_.emplace(texture.get(), std::move(e)).first;
  }
  PictureEntry& e = it->second;
  if (e.version != texture->version()) {
    Blit(texture->rgba().data(), w, h, e.x, e.y);
    e.version = texture->version();
  }
  return &e.place;
}

const UiAtlas::Glyph* UiAtlas::GlyphOf(int codepoint) {
  if (auto it = glyphs_.find(codepoint); it != glyphs_.end()) return &it->second;
  const SdfFont* f = font();
  if (!f) return nullptr;
  int drawn = codepoint;
  // Spaces and control characters keep their own code point, so a missing one does not show as a
  // replacement sign.
  if (!f->HasGlyph(drawn) && codepoint > ' ') drawn = f->HasGlyph(0xFFFD) ? 0xFFFD : '?';
  const SdfGlyph g = f->MakeGlyph(drawn);
  Glyph out;
  out.advance = g.advance;
  if (g.width > 0 && g.height > 0) {
    int x = 0, y = 0;
    // A failure is not remembered, so the glyph is tried again at the next call.
    if (!Allocate(g.width + 2 * kBorder, g.height + 2 * kBorder, x, y)) return nullptr;
    // White with the distance in alpha, flipped to rows bottom-up.
    std::vector<uint8_t> rgba(size_t(g.width) * size_t(g.height) * 4, 255);
    for (int row = 0; row < g.height; ++row)
      for (int col = 0; col < g.width; ++col)
        rgba[(size_t(g.height - 1 - row) * size_t(g.width) + size_t(col)) * 4 + 3] = g.field[size_t(row) * size_t(g.width) + size_t(col)];
    Blit(rgba.data(), g.width, g.height, x + kBorder, y + kBorder);
    out.place = PlaceOf(x + kBorder, y + kBorder, g.width, g.height);
    out.left = g.left;
    out.top = g.top;
    out.width = float(g.width);
    out.height = float(g.height);
    out.ink = true;
  }
  // Stored under the code point asked for, not the one drawn, so the next lookup finds it. Map
  // elements do not move when the map grows, so the pointer holds until Reset.
  return &glyphs_.emplace(codepoint, out).first->second;
}

float UiAtlas::Kerning(int left, int right) {
  const SdfFont* f = font();
  if (!f) return 0;
  // Left in the high 32 bits, right in the low, so "AV" and "VA" differ. Reset keeps these
  // entries, as they hold no atlas positions.
  const uint64_t key = uint64_t(uint32_t(left)) << 32 | uint32_t(right);
  auto it = kerning_.find(key);
  if (it == kerning_.end()) it = kerning_.emplace(key, f->Kerning(left, right)).first;
  return it->second;
}

}  // namespace engine
