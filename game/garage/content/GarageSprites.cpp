// Small UI pictures of the garage, drawn from distance functions with smooth edges: rounded
// panels, circles, the coin, a tick, arrows, a padlock and a star. The rounded boxes and circles
// also say their shape (corner radius, outline), so that they are drawn with their true corners
// at whatever size a scene gives them rather than as a stretched picture.
#include <cmath>
#include <functional>
#include <memory>

#include "game/garage/content/GarageContent.h"
#include "game/garage/content/GarageParts.h"
#include "engine/core/Resources.h"
#include "engine/render/Texture.h"

namespace game::content {
namespace {

using engine::Color;
using engine::Vec2;

// Signed distances in pixels (negative inside).
float Circle(Vec2 p, Vec2 c, float r) { return glm::length(p - c) - r; }
float RoundBox(Vec2 p, Vec2 c, Vec2 half, float r) {
  Vec2 q = glm::abs(p - c) - half + Vec2(r, r);
  return glm::length(glm::max(q, Vec2(0, 0))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}
float Segment(Vec2 p, Vec2 a, Vec2 b, float r) {
  Vec2 ab = b - a;
  float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
  return glm::length(p - (a + ab * t)) - r;
}
float Coverage(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

// Layers over a transparent picture, each a shape and a colour, later ones on top.
using Layer = std::pair<std::function<float(Vec2)>, Color>;

// Corners in canvas units; a radius beyond half the shorter side gives round ends (a pill, a
// circle in a square). Plain pictures have none.
struct Shape {
  float cornerRadius = 0, outline = 0;
};

void Register(const std::string& name, int w, int h, const std::vector<Layer>& layers, Shape shape = {}) {
  auto sprite = std::make_shared<engine::Sprite>();
  sprite->name = name;
  sprite->cornerRadius = shape.cornerRadius;
  sprite->outline = shape.outline;
  sprite->texture = parts::Picture("ui/" + name, w, h, [&](engine::Texture& tex) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        Vec2 p{float(x) + 0.5f, float(y) + 0.5f};
        Color out = Color::Clear();
        for (const auto& [shape, c] : layers) {
          const float a = Coverage(shape(p)) * c.a;
          if (a <= 0) continue;
          const float keep = out.a * (1 - a);
          const float total = a + keep;
          out = {(c.r * a + out.r * keep) / total, (c.g * a + out.g * keep) / total, (c.b * a + out.b * keep) / total,
                 total};
        }
        tex.SetPixel(x, y, out);
      }
  });
  engine::Resources::Register<engine::Sprite>("ui/" + name, sprite);
}

}  // namespace

namespace detail {
void RegisterUiSprites() {
  const Color white = Color::White();
  constexpr float kRoundEnds = 1e4f;
  Register("Round", 96, 96, {{[](Vec2 p) { return RoundBox(p, {48, 48}, {47, 47}, 22); }, white}}, {22});
  Register("Panel", 480, 300, {{[](Vec2 p) { return RoundBox(p, {240, 150}, {239, 149}, 26); }, white}}, {26});
  Register("Frame", 96, 96, {{[](Vec2 p) { return std::abs(RoundBox(p, {48, 48}, {44, 44}, 20)) - 3.5f; }, white}},
           {26, 6});
  Register("Pill", 160, 64, {{[](Vec2 p) { return RoundBox(p, {80, 32}, {79, 31}, 31); }, white}}, {kRoundEnds});
  Register("Circle", 96, 96, {{[](Vec2 p) { return Circle(p, {48, 48}, 46); }, white}}, {kRoundEnds});
  Register("Ring", 96, 96, {{[](Vec2 p) { return std::abs(Circle(p, {48, 48}, 40)) - 5; }, white}});
  Register("Coin", 64, 64,
           {{[](Vec2 p) { return Circle(p, {32, 32}, 30); }, {0.85f, 0.6f, 0.1f, 1}},
            {[](Vec2 p) { return Circle(p, {32, 33}, 24); }, {1.0f, 0.82f, 0.25f, 1}},
            {[](Vec2 p) { return RoundBox(p, {32, 33}, {5, 13}, 3); }, {0.85f, 0.6f, 0.1f, 1}}});
  Register("Tick", 64, 64,
           {{[](Vec2 p) { return std::min(Segment(p, {14, 33}, {27, 19}, 5), Segment(p, {27, 19}, {51, 46}, 5)); }, white}});
  Register("ArrowLeft", 64, 64,
           {{[](Vec2 p) { return std::min(Segment(p, {40, 54}, {20, 32}, 6), Segment(p, {20, 32}, {40, 10}, 6)); }, white}});
  Register("ArrowRight", 64, 64,
           {{[](Vec2 p) { return std::min(Segment(p, {24, 54}, {44, 32}, 6), Segment(p, {44, 32}, {24, 10}, 6)); }, white}});
  Register("Lock", 64, 64,
           {{[](Vec2 p) { return std::abs(Circle(p, {32, 38}, 13)) - 4; }, white},
            {[](Vec2 p) { return RoundBox(p, {32, 22}, {20, 15}, 4); }, white}});
  Register("Star", 64, 64, {{[](Vec2 p) {
                               // A five-pointed star as the union of its five arms.
                               float d = 1e9f;
                               for (int i = 0; i < 5; ++i) {
                                 float a = 6.2831853f * float(i) / 5;
                                 d = std::min(d, Segment(p, {32, 32}, {32 + 26 * std::sin(a), 32 + 26 * std::cos(a)}, 7 - 0.0f));
                               }
                               return d;
                             },
                             white}});
}
}  // namespace detail

}  // namespace game::content
