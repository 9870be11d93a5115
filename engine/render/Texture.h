#pragma once
// Textures with pixels the game can read and write (the colour picker reads them). The sdl
// backend uploads a texture again whenever its version changes.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Texture {
 public:
  Texture(int width, int height, Color fill = Color::White());
  static std::shared_ptr<Texture> FromFile(const std::string& path);  // PNG/JPG via stb_image; null on failure
  bool SavePng(const std::string& path) const;

  int width() const { return width_; }
  int height() const { return height_; }
  // x to the right, y up from the bottom row; coordinates are clamped into the texture.
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  // Bilinear sample at u, v in 0..1 (v up).
  Color GetPixelBilinear(float u, float v) const;
  const std::vector<uint8_t>& rgba() const { return rgba_; }  // rows bottom-up, 4 bytes a pixel
  std::vector<uint8_t>& mutableRgba() { ++version_; return rgba_; }
  uint64_t version() const { return version_; }
  std::string name;

  // Backend-owned upload handle.
  mutable uint32_t glHandle = 0;
  mutable uint64_t glVersion = 0;

 private:
  int width_, height_;
  std::vector<uint8_t> rgba_;
  uint64_t version_ = 1;
};

// A sprite: a texture, or a plain white rectangle when it has none.
struct Sprite {
  std::shared_ptr<Texture> texture;
  std::string name;
  // A rounded box: drawn from its shape at the size it is shown, with corners of this radius
  // and, when outline is above 0, only a border that wide (canvas units; a radius larger than
  // half the shorter side makes round ends). The texture is the same shape, for readers of
  // pixels. 0: a plain picture.
  float cornerRadius = 0;
  float outline = 0;
};

}  // namespace engine
