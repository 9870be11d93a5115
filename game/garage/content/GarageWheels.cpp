// The wheel catalogue: 26 sets, each a tyre on a rim whose face is drawn by one list of spokes
// (straight, twin, Y, blade, mesh) or a dish with holes, in its own colours. The same
// description draws the set's preview picture, so the list shows what the car gets.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GeneratedContent.h"
#include "game/garage/content/GarageContent.h"
#include "game/garage/content/GarageParts.h"
#include "game/garage/content/MeshKit.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/render/Texture.h"

namespace game::content {
namespace {

using engine::Color;
using engine::Mat4;
using engine::Vec2;
using engine::Vec3;

constexpr float kPi = 3.14159265f;

enum class Style { Straight, Twin, Y, Blade, Mesh, Dish, Steel };

struct WheelDesign {
  int spokes;
  Style style;
  float width;  // spoke width, in wheel diameters
  float dish;   // how deep the face sits in the rim
  Color rim, lip, hub, caliper;
};

const Color kSilver{0.78f, 0.79f, 0.82f, 1}, kGun{0.32f, 0.34f, 0.37f, 1}, kBlack{0.1f, 0.1f, 0.11f, 1},
    kGold{0.86f, 0.68f, 0.26f, 1}, kBronze{0.55f, 0.38f, 0.2f, 1}, kWhite{0.94f, 0.94f, 0.94f, 1},
    kRed{0.8f, 0.1f, 0.1f, 1}, kBlue{0.15f, 0.35f, 0.85f, 1}, kChrome{1.1f, 1.1f, 1.15f, 1},
    kCopper{0.75f, 0.42f, 0.28f, 1}, kOrange{0.95f, 0.5f, 0.1f, 1}, kYellow{0.95f, 0.8f, 0.1f, 1};

const WheelDesign kWheels[] = {
    {5, Style::Straight, 0.075f, 0.02f, kSilver, kSilver, kSilver, kGun},      // 01
    {5, Style::Twin, 0.04f, 0.03f, kGun, kGun, kSilver, kRed},                 // 02
    {6, Style::Straight, 0.1f, 0.02f, kBlack, kSilver, kBlack, kRed},          // 03
    {10, Style::Straight, 0.035f, 0.03f, kSilver, kChrome, kChrome, kGun},     // 04
    {7, Style::Y, 0.045f, 0.03f, kBronze, kBronze, kBlack, kGun},              // 05
    {4, Style::Dish, 0.0f, 0.01f, kWhite, kWhite, kSilver, kGun},              // 06
    {8, Style::Steel, 0.0f, 0.03f, kBlack, kBlack, kSilver, kGun},             // 07
    {12, Style::Mesh, 0.025f, 0.04f, kGold, kGold, kGold, kGun},               // 08
    {5, Style::Blade, 0.06f, 0.02f, kChrome, kChrome, kChrome, kRed},          // 09
    {6, Style::Twin, 0.04f, 0.03f, kBlack, kRed, kBlack, kRed},                // 10
    {3, Style::Straight, 0.12f, 0.02f, kOrange, kOrange, kBlack, kGun},        // 11
    {16, Style::Straight, 0.022f, 0.04f, kGun, kSilver, kGun, kYellow},        // 12
    {5, Style::Y, 0.05f, 0.03f, kBlack, kGold, kGold, kYellow},                // 13
    {6, Style::Dish, 0.0f, 0.01f, kSilver, kSilver, kGun, kRed},               // 14
    {8, Style::Mesh, 0.03f, 0.04f, kSilver, kChrome, kSilver, kRed},           // 15
    {5, Style::Twin, 0.045f, 0.03f, kWhite, kWhite, kBlack, kBlue},            // 16
    {7, Style::Blade, 0.055f, 0.03f, kGun, kGun, kGun, kOrange},               // 17
    {9, Style::Straight, 0.05f, 0.03f, kRed, kRed, kBlack, kGun},              // 18
    {6, Style::Y, 0.045f, 0.08f, kChrome, kChrome, kChrome, kGun},             // 19
    {5, Style::Straight, 0.07f, 0.09f, kBlack, kChrome, kBlack, kRed},         // 20
    {12, Style::Blade, 0.035f, 0.03f, kCopper, kCopper, kBlack, kGun},         // 21
    {4, Style::Straight, 0.12f, 0.02f, kBlue, kBlue, kWhite, kGun},            // 22
    {20, Style::Straight, 0.014f, 0.05f, kSilver, kSilver, kChrome, kGun},     // 23
    {8, Style::Dish, 0.0f, 0.01f, kGun, kGun, kBlack, kRed},                   // 24
    {5, Style::Twin, 0.045f, 0.08f, kGold, kChrome, kGold, kBlack},            // 25
    {10, Style::Mesh, 0.028f, 0.04f, kBlack, kRed, kBlack, kRed},              // 26
};

// Radii of the unit wheel (diameter 1, 0.34 wide, the axle along x, the face towards -x).
constexpr float kTyre = 0.5f, kRim = 0.335f, kFace = 0.31f, kHub = 0.075f, kHalfWidth = 0.17f;

struct Segment {
  Vec2 a, b;  // face coordinates: y up, z across
};

Vec2 Polar(float r, float angle) { return {r * std::sin(angle), r * std::cos(angle)}; }

std::vector<Segment> Spokes(const WheelDesign& d) {
  std::vector<Segment> out;
  const float step = 2 * kPi / float(d.spokes);
  for (int i = 0; i < d.spokes; ++i) {
    const float a = step * float(i);
    switch (d.style) {
      case Style::Straight: out.push_back({Polar(kHub, a), Polar(kFace, a)}); break;
      case Style::Twin:
        out.push_back({Polar(kHub, a - 0.04f), Polar(kFace, a - 0.16f)});
        out.push_back({Polar(kHub, a + 0.04f), Polar(kFace, a + 0.16f)});
        break;
      case Style::Y: {
        const float split = 0.19f;
        out.push_back({Polar(kHub, a), Polar(split, a)});
        out.push_back({Polar(split, a), Polar(kFace, a - step * 0.22f)});
        out.push_back({Polar(split, a), Polar(kFace, a + step * 0.22f)});
        break;
      }
      case Style::Blade: out.push_back({Polar(kHub, a), Polar(kFace, a + step * 0.45f)}); break;
      case Style::Mesh:
        out.push_back({Polar(kHub, a), Polar(kFace, a + step * 0.7f)});
        out.push_back({Polar(kHub, a), Polar(kFace, a - step * 0.7f)});
        break;
      case Style::Dish:
      case Style::Steel: break;
    }
  }
  return out;
}

// Holes through a dish or steel face: centre radius and hole radius.
bool HasDisc(const WheelDesign& d) { return d.style == Style::Dish || d.style == Style::Steel; }
float HoleRing(const WheelDesign& d) { return d.style == Style::Dish ? 0.2f : 0.24f; }
float HoleSize(const WheelDesign& d) { return d.style == Style::Dish ? 0.055f : 0.028f; }

// ---- the model -------------------------------------------------------------------------------

struct WheelMeshes {
  std::shared_ptr<const engine::Mesh> tyre, rim, lip, hub, brake, caliper, holes;
};

// Levels of detail: the round parts with 1/1, 1/2 and 1/4 of their facets, each taking over
// below this many pixels (a part's bounding size on screen): on the road a car's wheels are a
// hundred pixels or less, in the garage several hundred. The edge stays within a pixel or so of
// a true circle at each level.
constexpr int kWheelLevels = 3;
constexpr float kWheelCoarseBelow[kWheelLevels] = {160, 48, 0};

// `level` 0 is the finest.
WheelMeshes BuildWheel(const WheelDesign& d, const std::string& name, int level = 0) {
  const WheelMeshes coarser = level + 1 < kWheelLevels ? BuildWheel(d, name, level + 1) : WheelMeshes{};
  auto facets = [&](int n) { return std::max(6, n >> level); };
  MeshKit tyre, rim, lip, hub, brake, caliper, holes;
  tyre.Tube(-kHalfWidth + 0.02f, kHalfWidth - 0.02f, kRim - 0.005f, kTyre, Mat4(1.0f), facets(40));
  tyre.Tube(-kHalfWidth, kHalfWidth, kRim - 0.005f, kTyre - 0.03f, Mat4(1.0f), facets(40));
  const float faceX = -kHalfWidth + 0.02f + d.dish;
  rim.Tube(faceX, kHalfWidth - 0.03f, kRim - 0.03f, kRim, Mat4(1.0f), facets(40));  // the barrel
  lip.Tube(-kHalfWidth - 0.006f, -kHalfWidth + 0.025f, kFace - 0.005f, kRim + 0.012f, Mat4(1.0f), facets(40));
  // Spokes run from the hub, set deeper, out to the lip: a slightly concave face.
  for (const Segment& s : Spokes(d)) {
    const float depthA = faceX + 0.02f, depthB = -kHalfWidth + 0.02f + d.dish * 0.3f;
    rim.Beam({depthA, s.a.y, s.a.x}, {depthB, s.b.y, s.b.x}, 0.035f, d.width);
  }
  if (HasDisc(d)) {
    rim.Tube(faceX, faceX + 0.025f, kHub * 0.8f, kFace, Mat4(1.0f), facets(40));
    if (d.style == Style::Steel) lip.Tube(faceX - 0.008f, faceX, 0.27f, 0.285f, Mat4(1.0f), facets(40));
    for (int i = 0; i < d.spokes; ++i) {
      const float a = 2 * kPi * (float(i) + 0.5f) / float(d.spokes);
      Vec2 c = Polar(HoleRing(d), a);
      holes.Tube(faceX - 0.004f, faceX + 0.03f, 0, HoleSize(d), MeshKit::Translate({0, c.y, c.x}), facets(16));
    }
  }
  hub.Tube(faceX - 0.01f, faceX + 0.06f, 0, kHub, Mat4(1.0f), facets(24));
  hub.Tube(faceX - 0.025f, faceX - 0.01f, 0, kHub * 0.55f, Mat4(1.0f), facets(16));
  for (int i = 0; i < 5; ++i) {
    Vec2 c = Polar(kHub * 0.7f, 2 * kPi * float(i) / 5);
    holes.Box({faceX - 0.016f, c.y, c.x}, {0.012f, 0.018f, 0.018f});
  }
  brake.Tube(0.0f, 0.03f, 0.07f, 0.27f, Mat4(1.0f), facets(32));
  caliper.Box({0.03f, 0.19f, -0.13f}, {0.06f, 0.1f, 0.16f});

  const float below = kWheelCoarseBelow[level];
  WheelMeshes m;
  m.tyre = tyre.Build(name + " Tyre", coarser.tyre, below);
  m.rim = rim.Build(name + " Rim", coarser.rim, below);
  m.lip = lip.Build(name + " Lip", coarser.lip, below);
  m.hub = hub.Build(name + " Hub", coarser.hub, below);
  m.brake = brake.Build(name + " Brake", coarser.brake, below);
  m.caliper = caliper.Build(name + " Caliper");  // a box at every level
  m.holes = holes.Build(name + " Holes", coarser.holes, below);
  return m;
}

// ---- the preview picture ---------------------------------------------------------------------

float SegmentDistance(Vec2 p, const Segment& s) {
  Vec2 ab = s.b - s.a;
  float t = std::clamp(glm::dot(p - s.a, ab) / std::max(1e-9f, glm::dot(ab, ab)), 0.0f, 1.0f);
  return glm::length(p - (s.a + ab * t));
}

Color Shade(Color c, float k) { return {std::min(c.r * k, 1.0f), std::min(c.g * k, 1.0f), std::min(c.b * k, 1.0f), c.a}; }

// The face as seen from outside, at face coordinates p (y up), in wheel diameters.
Color PreviewAt(const WheelDesign& d, const std::vector<Segment>& spokes, Vec2 p) {
  const float r = glm::length(p);
  const float light = 0.82f + 0.3f * p.y / kTyre;  // lit from above
  if (r > kTyre) return Color::Clear();
  if (r > kRim + 0.012f) {
    const float wall = (r - kRim) / (kTyre - kRim);
    return Shade({0.13f, 0.13f, 0.14f, 1}, (wall > 0.86f ? 1.35f : 1.0f) * light);
  }
  if (r > kFace - 0.005f) return Shade(d.lip, light * 1.05f);
  if (r < kHub) {
    for (int i = 0; i < 5; ++i)
      if (glm::length(p - Polar(kHub * 0.7f, 2 * kPi * float(i) / 5)) < 0.012f) return {0.15f, 0.15f, 0.16f, 1};
    return Shade(d.hub, light * (r < kHub * 0.55f ? 1.15f : 1.0f));
  }
  if (HasDisc(d)) {
    for (int i = 0; i < d.spokes; ++i)
      if (glm::length(p - Polar(HoleRing(d), 2 * kPi * (float(i) + 0.5f) / float(d.spokes))) < HoleSize(d))
        return {0.06f, 0.06f, 0.07f, 1};
    if (d.style == Style::Steel && r > 0.27f && r < 0.285f) return Shade(d.lip, light * 1.2f);
    return Shade(d.rim, light);
  }
  for (const Segment& s : spokes)
    if (SegmentDistance(p, s) < d.width * 0.5f) return Shade(d.rim, light);
  // Through the spokes: the brake disc and the dark inside of the barrel.
  if (r < 0.27f && r > 0.07f) {
    if (glm::length(p - Vec2(-0.13f, 0.19f)) < 0.08f) return Shade(d.caliper, 0.9f);
    return {0.32f, 0.32f, 0.34f, 1};
  }
  return Shade(d.rim, 0.3f);
}

std::shared_ptr<engine::Texture> DrawPreview(const WheelDesign& d, const std::string& name, int size) {
  return parts::Picture("WheelsPreview/" + name, size, size, [&](engine::Texture& tex) {
    const auto spokes = Spokes(d);
    constexpr int kSamples = 3;  // per axis, to smooth the edges
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        Color sum{0, 0, 0, 0};
        for (int sy = 0; sy < kSamples; ++sy)
          for (int sx = 0; sx < kSamples; ++sx) {
            Vec2 p{(float(x) + (float(sx) + 0.5f) / kSamples) / float(size) - 0.5f,
                   (float(y) + (float(sy) + 0.5f) / kSamples) / float(size) - 0.5f};
            Color c = PreviewAt(d, spokes, p * 1.04f);
            sum.r += c.r * c.a, sum.g += c.g * c.a, sum.b += c.b * c.a, sum.a += c.a;
          }
        if (sum.a > 0) tex.SetPixel(x, y, {sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a / (kSamples * kSamples)});
      }
  });
}

std::string Number(int i) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", i);
  return buf;
}

}  // namespace

int GarageWheelSetCount() { return int(std::size(kWheels)); }

namespace detail {
void RegisterWheels() {
  auto tyre = parts::Paint("Tyre", {0.11f, 0.11f, 0.12f, 1});
  auto brake = parts::Paint("Brake Disc", {0.45f, 0.45f, 0.47f, 1});
  auto holes = parts::Paint("Wheel Holes", {0.05f, 0.05f, 0.06f, 1});
  for (size_t i = 0; i < std::size(kWheels); ++i) {
    const WheelDesign* d = &kWheels[i];
    const std::string n = Number(int(i) + 1);
    const std::string name = "Wheel_" + n;
    auto rim = parts::Paint(name + " Rim", d->rim), lip = parts::Paint(name + " Lip", d->lip);
    auto hub = parts::Paint(name + " Hub", d->hub), caliper = parts::Paint(name + " Caliper", d->caliper);
    engine::Resources::RegisterTemplate("wheels/" + name, [=](engine::Scene& s, engine::Object* parent) {
      // Built on the first copy of the run, kept with the run's generated content.
      const WheelMeshes& m = *engine::Engine::Get().Service<engine::GeneratedContent>().Get<WheelMeshes>(
          "meshes/wheels/" + name, [&] { return std::make_shared<const WheelMeshes>(BuildWheel(*d, name)); });
      engine::Object* root = parts::Empty(s, parent, name);
      parts::Part(s, root, "Tyre", m.tyre, tyre);
      parts::Part(s, root, "Rim", m.rim, rim);
      parts::Part(s, root, "Lip", m.lip, lip);
      parts::Part(s, root, "Hub", m.hub, hub);
      parts::Part(s, root, "Holes", m.holes, holes);
      parts::Part(s, root, "Brake", m.brake, brake);
      parts::Part(s, root, "Caliper", m.caliper, caliper);
      return root;
    });
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->name = "wheel_" + n;
    sprite->texture = DrawPreview(*d, sprite->name, 96);
    engine::Resources::Register<engine::Sprite>("WheelsPreview/wheel_" + n, sprite);
  }
}
}  // namespace detail

}  // namespace game::content
