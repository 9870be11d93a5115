/*
 * Holds an image as four bytes per texel in one array, with row 0 at the bottom. Loading and
 * saving both turn the rows over, because image files run top-down. Single-pixel access converts
 * between bytes and 0..1 floats and clamps its coordinates, and the filtered read is built on it.
 */
#include "engine/render/Texture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {
// Clamped before scaling so the rounded result fits a byte: 0.5 gives 127.5, stored as 128, and
// 1.7 gives 255.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }
}  // namespace

// Sizes below 1 become 1, so there is a texel to clamp to. The array is sized from the clamped
// members, which must therefore be declared before it.
Texture::Texture(int width, int height, Color fill)
    : width_(std::max(1, width)), height_(std::max(1, height)), rgba_(size_t(width_) * height_ * 4) {
  const uint8_t px[4] = {ToByte(fill.r), ToByte(fill.g), ToByte(fill.b), ToByte(fill.a)};
  for (size_t i = 0; i < rgba_.size(); i += 4) std::memcpy(&rgba_[i], px, 4);
}

std::shared_ptr<Texture> Texture::FromFile(const std::string& path) {
  int w = 0, h = 0, n = 0;
  // Asking for 4 channels makes the row size below hold whatever the file stores.
  stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) return nullptr;
  auto t = std::make_shared<Texture>(w, h);
  // The file's rows run top-down; ours run bottom-up.
  const size_t row = size_t(w) * 4;
  auto& dst = t->rgba_;
  for (int y = 0; y < h; ++y) std::memcpy(&dst[size_t(h - 1 - y) * row], data + size_t(y) * row, row);
  stbi_image_free(data);
  auto slash = path.find_last_of('/');
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  // "a/b.c.png" is named "b.c"; without a dot the whole file name stays.
  t->name = file.substr(0, file.find_last_of('.'));
  return t;
}

bool Texture::SavePng(const std::string& path) const {
  const size_t row = size_t(width_) * 4;
  std::vector<uint8_t> flipped(rgba_.size());
  for (int y = 0; y < height_; ++y)
    std::memcpy(&flipped[size_t(height_ - 1 - y) * row], &rgba_[size_t(y) * row], row);
  return stbi_write_png(path.c_str(), width_, height_, 4, flipped.data(), int(row)) != 0;
}

Color Texture::GetPixel(int x, int y) const {
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  const uint8_t* p = &rgba_[(size_t(y) * width_ + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::SetPixel(int x, int y, Color c) {
  x = std::clamp(x, 0, width_ - 1);
  y = std::clamp(y, 0, height_ - 1);
  uint8_t* p = &rgba_[(size_t(y) * width_ + x) * 4];
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
  p[3] = ToByte(c.a);
  ++version_;
}

Color Texture::GetPixelBilinear(float u, float v) const {
  // Texel centres sit at half-texel offsets; edges clamp.
  float fx = u * width_ - 0.5f, fy = v * height_ - 0.5f;
  // Floor, not a plain cast, which would round towards zero: u = 0 gives fx = -0.5, x0 = -1 and tx
  // = 0.5, and both reads clamp to column 0.
  int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
  float tx = fx - x0, ty = fy - y0;
  auto lerp = [](Color a, Color b, float t) {
    return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
  };
  Color bottom = lerp(GetPixel(x0, y0), GetPixel(x0 + 1, y0), tx);
  Color top = lerp(GetPixel(x0, y0 + 1), GetPixel(x0 + 1, y0 + 1), tx);
  return lerp(bottom, top, ty);
}

}  // namespace engine
