// The car catalogue: each car is a lower body and a cabin extruded from side profiles, with
// glass, pillars, lights, bumpers, arches and the extras of its kind (bed, rack, wing...).
// Cars differ in proportions as real ones do: a van is one tall box, a coupe a low fastback.
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "game/garage/content/GarageContent.h"
#include "game/garage/content/GarageParts.h"
#include "game/garage/content/MeshKit.h"
#include "engine/core/Engine.h"
#include "engine/core/GeneratedContent.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "platform/vehicle/CarBuilder.h"
#include "platform/vehicle/VehicleController.h"

namespace game::content {
namespace {

using engine::Color;
using engine::Mat4;
using engine::Vec2;
using engine::Vec3;

enum Extra : unsigned {
  kSpoiler = 1u << 0,
  kBigWing = 1u << 1,
  kRoofRack = 1u << 2,
  kSpare = 1u << 3,
  kBed = 1u << 4,
  kOpenTop = 1u << 5,
  kBullbar = 1u << 6,
  kScoop = 1u << 7,
  kStripes = 1u << 8,
  kLightPod = 1u << 9,
  kIntakes = 1u << 10,
  kMudflaps = 1u << 11,
  kSideSteps = 1u << 12,
  kDualExhaust = 1u << 13,
  kSplitter = 1u << 14,
  kRoundLights = 1u << 15,
  kFin = 1u << 16,
  kVanWindows = 1u << 17,
};

struct CarDesign {
  const char* name;
  int price, topSpeed, whp;
  Color paint;
  float L, W;       // length and width of the body
  float r, base;    // wheel radius and wheelbase
  float sill, belt; // bottom of the body and top of its lower part (bonnet and boot lid)
  float nose, noseDrop, tail, tailDrop;  // run and drop of the sloped front and rear top edges
  float cabF, cabR;  // where the cabin stands on the body: front and rear ends of its base
  float roof;
  float rakeF, rakeR;  // run of the windscreen and the rear window
  float cabInset, cabTopInset;  // how far the cabin's sides stand in from the body's, at base and roof
  unsigned extras;
  // How it drives: kilograms, tyre grip ×, which wheels the engine drives. Top speed and
  // power are the figures the garage shows above.
  float mass, grip;
  platform::WheelDrive drive;
};

// Proportions in metres; prices from a few thousand to well over a hundred thousand.
const CarDesign kCars[] = {
    {"Car01_Pico", 3000, 150, 70, {0.95f, 0.78f, 0.15f, 1}, 3.3f, 1.62f, 0.28f, 2.1f, 0.22f, 0.8f, 0.5f, 0.12f,
     0.08f, 0.04f, 0.55f, -1.6f, 1.47f, 0.55f, 0.14f, 0.07f, 0.17f, 0, 900, 0.95f, platform::WheelDrive::FWD},
    {"Car02_Metro", 6500, 165, 95, {0.15f, 0.35f, 0.78f, 1}, 3.95f, 1.74f, 0.3f, 2.5f, 0.24f, 0.86f, 0.55f, 0.14f,
     0.1f, 0.05f, 0.75f, -1.88f, 1.5f, 0.62f, 0.24f, 0.07f, 0.17f, 0, 1050, 0.97f, platform::WheelDrive::FWD},
    {"Car03_Avenue", 9500, 185, 130, {0.62f, 0.64f, 0.67f, 1}, 4.6f, 1.8f, 0.32f, 2.75f, 0.26f, 0.88f, 0.7f, 0.12f,
     0.35f, 0.06f, 0.85f, -1.45f, 1.46f, 0.78f, 0.56f, 0.08f, 0.19f, kDualExhaust, 1350, 1.0f, platform::WheelDrive::FWD},
    {"Car04_Voyager", 14000, 190, 150, {0.1f, 0.36f, 0.24f, 1}, 4.78f, 1.82f, 0.32f, 2.82f, 0.26f, 0.9f, 0.7f, 0.12f,
     0.1f, 0.05f, 0.9f, -2.32f, 1.52f, 0.76f, 0.12f, 0.08f, 0.18f, kRoofRack, 1450, 0.98f, platform::WheelDrive::FWD},
    {"Car05_Corsa", 19000, 215, 190, {0.8f, 0.08f, 0.08f, 1}, 4.4f, 1.84f, 0.32f, 2.6f, 0.22f, 0.8f, 0.85f, 0.14f,
     0.25f, 0.04f, 0.6f, -1.6f, 1.3f, 0.8f, 0.9f, 0.1f, 0.26f, kSpoiler | kDualExhaust, 1250, 1.0f, platform::WheelDrive::RWD},
    {"Car06_Ranger", 24000, 170, 210, {0.9f, 0.45f, 0.1f, 1}, 5.2f, 1.96f, 0.4f, 3.2f, 0.46f, 1.14f, 0.45f, 0.06f,
     0.02f, 0.0f, 1.05f, -0.62f, 1.88f, 0.55f, 0.05f, 0.06f, 0.14f, kBed | kBullbar | kSideSteps | kMudflaps, 2000, 0.9f, platform::WheelDrive::AWD},
    {"Car07_Cargo", 28000, 155, 160, {0.93f, 0.93f, 0.9f, 1}, 4.9f, 1.96f, 0.33f, 3.0f, 0.3f, 1.0f, 0.35f, 0.15f,
     0.02f, 0.0f, 2.0f, -2.43f, 2.15f, 0.5f, 0.0f, 0.04f, 0.1f, kVanWindows | kRoofRack, 2100, 0.85f, platform::WheelDrive::RWD},
    {"Car08_Summit", 36000, 200, 260, {0.2f, 0.25f, 0.33f, 1}, 4.7f, 1.94f, 0.38f, 2.82f, 0.42f, 1.1f, 0.6f, 0.1f,
     0.08f, 0.04f, 0.95f, -2.2f, 1.8f, 0.66f, 0.2f, 0.07f, 0.17f, kRoofRack | kSideSteps, 1900, 0.95f, platform::WheelDrive::AWD},
    {"Car09_Thunder", 48000, 250, 420, {0.12f, 0.14f, 0.5f, 1}, 4.9f, 1.94f, 0.34f, 2.88f, 0.24f, 0.86f, 0.3f, 0.05f,
     0.2f, 0.02f, 0.35f, -1.35f, 1.32f, 0.7f, 0.7f, 0.1f, 0.24f, kScoop | kStripes | kDualExhaust | kSpoiler, 1650, 1.05f, platform::WheelDrive::RWD},
    {"Car10_Gravel", 60000, 230, 330, {0.95f, 0.95f, 0.95f, 1}, 4.0f, 1.82f, 0.31f, 2.52f, 0.3f, 0.9f, 0.55f, 0.13f,
     0.1f, 0.05f, 0.75f, -1.9f, 1.52f, 0.62f, 0.24f, 0.06f, 0.16f, kBigWing | kLightPod | kMudflaps | kStripes, 1300, 1.08f, platform::WheelDrive::AWD},
    {"Car11_Trail", 72000, 175, 280, {0.36f, 0.41f, 0.2f, 1}, 4.1f, 1.86f, 0.43f, 2.45f, 0.5f, 1.16f, 0.1f, 0.03f,
     0.02f, 0.0f, 0.55f, -1.98f, 1.92f, 0.2f, 0.0f, 0.03f, 0.05f, kSpare | kBullbar | kRoofRack | kRoundLights, 1800, 0.92f, platform::WheelDrive::AWD},
    {"Car12_Breeze", 85000, 240, 300, {0.05f, 0.55f, 0.55f, 1}, 4.0f, 1.76f, 0.31f, 2.4f, 0.22f, 0.78f, 0.75f, 0.12f,
     0.3f, 0.04f, 0.25f, -0.95f, 1.12f, 0.4f, 0.3f, 0.12f, 0.2f, kOpenTop | kDualExhaust, 1150, 1.06f, platform::WheelDrive::RWD},
    {"Car13_Vortex", 120000, 320, 620, {0.55f, 0.8f, 0.1f, 1}, 4.5f, 2.0f, 0.33f, 2.65f, 0.16f, 0.74f, 1.0f, 0.2f,
     0.3f, 0.06f, 0.9f, -1.25f, 1.12f, 0.9f, 0.85f, 0.16f, 0.32f, kBigWing | kIntakes | kSplitter | kDualExhaust, 1450, 1.15f, platform::WheelDrive::AWD},
    {"Car14_Zenith", 180000, 370, 1000, {0.9f, 0.9f, 0.95f, 1}, 4.7f, 2.04f, 0.33f, 2.76f, 0.14f, 0.73f, 1.05f, 0.2f,
     0.5f, 0.1f, 0.9f, -1.4f, 1.08f, 0.95f, 1.0f, 0.25f, 0.42f, kBigWing | kIntakes | kSplitter | kFin, 1400, 1.2f, platform::WheelDrive::RWD},
};

// The meshes of one car, built on its first copy and shared by every later one.
struct CarMeshes {
  std::shared_ptr<const engine::Mesh> body, glass, trim, chrome, head, tail, plates, stripes;
};

struct Shape {
  const CarDesign& d;
  float hwBody(float y) const { return d.W * 0.5f - 0.02f * (y - d.sill) / std::max(0.1f, d.belt - d.sill); }
  float hwCabin(float y) const {
    float t = std::clamp((y - d.belt) / std::max(0.1f, d.roof - d.belt), 0.0f, 1.0f);
    return d.W * 0.5f - (d.cabInset + (d.cabTopInset - d.cabInset) * t);
  }
  // Points on the windscreen and rear window lines at a fraction t of the cabin's height (z, y).
  Vec2 front(float t) const { return {d.cabF - d.rakeF * t, d.belt + (d.roof - d.belt) * t}; }
  Vec2 rear(float t) const { return {d.cabR + d.rakeR * t, d.belt + (d.roof - d.belt) * t}; }
  float frontZ() const { return d.L * 0.5f; }
  float rearZ() const { return -d.L * 0.5f; }
};

// The lower body's side profile (z, y): one outline for the mesh and for placing the wheels.
std::vector<Vec2> LowerProfile(const CarDesign& d) {
  const float L2 = d.L * 0.5f;
  return {{-L2, d.sill + 0.08f}, {-L2 + 0.1f, d.sill},           {L2 - 0.14f, d.sill},  {L2, d.sill + 0.12f},
          {L2, d.belt - d.noseDrop}, {L2 - d.nose, d.belt}, {-L2 + d.tail, d.belt}, {-L2, d.belt - d.tailDrop}};
}

float WheelX(const CarDesign& d) { return d.W * 0.5f + 0.03f - 0.34f * d.r; }

CarMeshes BuildCar(const CarDesign& d) {
  Shape s{d};
  MeshKit body, glass, trim, chrome, head, tail, plates, stripes;
  const float L2 = d.L * 0.5f, W2 = d.W * 0.5f;

  // Lower body: a convex side profile with chamfered corners and sloped nose and tail.
  body.Extrude(LowerProfile(d), [&](float y) { return s.hwBody(y); });

  const bool open = d.extras & kOpenTop;
  const float base = d.belt - 0.02f;
  auto cabinHw = [&](float y) { return s.hwCabin(std::max(y, d.belt)); };
  if (!open) {
    // Cabin, painted; glass panes lie on it.
    std::vector<Vec2> cabin = {{d.cabF, base}, {d.cabR, base}, s.rear(1), s.front(1)};
    body.Extrude(cabin, cabinHw);
    // Windscreen and rear window, just proud of the cabin's slopes.
    auto pane = [&](Vec2 a, Vec2 b, bool frontSide, float inset) {
      Vec2 dir = glm::normalize(b - a);
      Vec2 n = frontSide ? Vec2(dir.y, -dir.x) : Vec2(-dir.y, dir.x);
      if (n.y < 0) n = -n;
      a += n * 0.012f, b += n * 0.012f;
      const float w = 2 * cabinHw((a.y + b.y) * 0.5f) - inset;
      glass.Beam({0, a.y, a.x}, {0, b.y, b.x}, w, 0.015f);
    };
    pane(s.front(0.08f), s.front(0.93f), true, 0.14f);
    pane(s.rear(0.12f), s.rear(0.9f), false, 0.2f);
    // Side windows: the cabin's side inset from its edges, on both sides at once.
    float rearLimit = d.extras & kVanWindows ? d.cabF - d.rakeF - 0.9f : d.cabR;
    Vec2 f0 = s.front(0.12f), f1 = s.front(0.86f), r0 = s.rear(0.12f), r1 = s.rear(0.86f);
    f0.x -= 0.1f, f1.x -= 0.1f;
    r0.x = std::max(r0.x + 0.14f, rearLimit), r1.x = std::max(r1.x + 0.14f, rearLimit);
    glass.Extrude({r0, f0, f1, r1}, [&](float y) { return cabinHw(y) + 0.008f; });
    // Pillars: a B pillar between the doors (two on long cabins), over the side glass.
    const float top = d.roof - 0.02f;
    auto bPillar = [&](float z) {
      for (float side : {-1.0f, 1.0f}) {
        body.Beam({side * (cabinHw(base + 0.06f) + 0.012f), base + 0.06f, z},
                  {side * (cabinHw(top) + 0.012f), top, z - 0.02f}, 0.03f, 0.08f);
      }
    };
    const float cabinMid = (f1.x + r1.x) * 0.5f;
    if (f1.x - r1.x > 1.9f) {
      bPillar(f1.x - (f1.x - r1.x) * 0.36f);
      bPillar(f1.x - (f1.x - r1.x) * 0.7f);
    } else if (f1.x - r1.x > 0.9f) {
      bPillar(cabinMid + 0.1f);
    }
  } else {
    // Open top: a framed windscreen, two seats and roll hoops behind them.
    Vec2 a = s.front(0.0f), b = s.front(1.0f);
    const float w = 2 * cabinHw(d.belt);
    glass.Beam({0, a.y, a.x}, {0, b.y, b.x}, w - 0.1f, 0.015f);
    for (float side : {-1.0f, 1.0f}) body.Beam({side * (w * 0.5f - 0.03f), a.y, a.x}, {side * (w * 0.5f - 0.05f), b.y, b.x}, 0.05f, 0.05f);
    body.Beam({-w * 0.5f + 0.03f, b.y, b.x}, {w * 0.5f - 0.03f, b.y, b.x}, 0.05f, 0.05f);
    for (float side : {-0.42f, 0.42f}) {
      const float z = (d.cabF + d.cabR) * 0.5f - 0.15f;
      trim.Box({side * W2, d.belt - 0.02f, z}, {0.5f, 0.14f, 0.5f});
      trim.Box({side * W2, d.belt + 0.22f, z - 0.24f}, {0.48f, 0.55f, 0.1f});
      chrome.Beam({side * W2 - 0.18f, d.belt, z - 0.38f}, {side * W2 - 0.18f, d.belt + 0.42f, z - 0.38f}, 0.05f, 0.05f);
      chrome.Beam({side * W2 + 0.18f, d.belt, z - 0.38f}, {side * W2 + 0.18f, d.belt + 0.42f, z - 0.38f}, 0.05f, 0.05f);
      chrome.Beam({side * W2 - 0.2f, d.belt + 0.42f, z - 0.38f}, {side * W2 + 0.2f, d.belt + 0.42f, z - 0.38f}, 0.05f, 0.05f);
    }
    trim.Box({0, d.belt + 0.005f, (d.cabF + d.cabR) * 0.5f}, {d.W - 0.3f, 0.01f, d.cabF - d.cabR});
  }

  // Mirrors at the foot of the windscreen.
  for (float side : {-1.0f, 1.0f}) {
    Vec3 at{side * (s.hwCabin(d.belt) + 0.12f), d.belt + 0.1f, d.cabF - 0.15f};
    body.Box(at, {0.16f, 0.1f, 0.07f});
    trim.Beam({side * (s.hwCabin(d.belt) - 0.02f), d.belt + 0.05f, d.cabF - 0.12f}, at, 0.03f, 0.03f);
  }

  // Front: headlights at the top of the face, a grille, bumper, plate, indicators.
  const float faceTop = d.belt - d.noseDrop, faceBottom = d.sill + 0.12f;
  const float lightY = faceTop - std::min(0.07f, (faceTop - faceBottom) * 0.35f);
  for (float side : {-1.0f, 1.0f}) {
    if (d.extras & kRoundLights) {
      head.Tube(0, 0.04f, 0, 0.1f, MeshKit::Translate({side * (W2 - 0.3f), lightY - 0.04f, L2}) * MeshKit::Rotate(-90, {0, 1, 0}), 20);
      chrome.Tube(0, 0.03f, 0.1f, 0.125f, MeshKit::Translate({side * (W2 - 0.3f), lightY - 0.04f, L2}) * MeshKit::Rotate(-90, {0, 1, 0}), 20);
    } else {
      const float wide = d.extras & kSplitter ? 0.42f : 0.3f;
      head.Box({side * (W2 - 0.08f - wide * 0.5f), lightY, L2 + 0.004f}, {wide, 0.08f, 0.02f});
    }
    tail.Box({side * (W2 - 0.2f), d.belt - d.tailDrop - 0.07f, -L2 - 0.004f}, {0.3f, 0.09f, 0.02f});
  }
  trim.Box({0, (faceTop + faceBottom) * 0.5f - 0.01f, L2 + 0.003f}, {d.W * 0.36f, (faceTop - faceBottom) * 0.55f, 0.02f});
  trim.Box({0, d.sill + 0.08f, L2 + 0.02f}, {d.W + 0.02f, 0.14f, 0.08f});
  trim.Box({0, d.sill + 0.08f, -L2 - 0.02f}, {d.W + 0.02f, 0.14f, 0.08f});
  plates.Box({0, d.sill + 0.08f, L2 + 0.065f}, {0.42f, 0.1f, 0.012f});
  plates.Box({0, d.sill + 0.22f, -L2 - 0.01f}, {0.42f, 0.1f, 0.012f});

  // Wheel arches: dark rings over the top of each wheel on both sides.
  for (float z : {d.base * 0.5f, -d.base * 0.5f}) {
    const Mat4 at = MeshKit::Translate({0, d.r, z});
    trim.Tube(W2 - 0.06f, W2 + 0.035f, d.r + 0.02f, d.r + 0.085f, at, 32, -1.9f, 1.9f);
    trim.Tube(-W2 - 0.035f, -W2 + 0.06f, d.r + 0.02f, d.r + 0.085f, at, 32, -1.9f, 1.9f);
  }
  // Sills: a dark strip along the bottom between the wheels.
  for (float side : {-1.0f, 1.0f})
    trim.Box({side * (W2 + 0.005f), d.sill + 0.04f, 0}, {0.02f, 0.08f, d.base - 2 * d.r - 0.2f});

  // Exhausts.
  for (float x : d.extras & kDualExhaust ? std::vector<float>{-0.45f, 0.45f} : std::vector<float>{-0.5f})
    chrome.Tube(0, 0.14f, 0.028f, 0.045f, MeshKit::Translate({x, d.sill + 0.06f, -L2 + 0.02f}) * MeshKit::Rotate(90, {0, 1, 0}), 16);

  // The extras of each kind.
  const float deckZ = -L2 + std::max(0.35f, d.tail + 0.2f);
  if (d.extras & kSpoiler) {
    body.Box({0, d.belt + 0.04f, -L2 + 0.12f}, {d.W * 0.86f, 0.04f, 0.22f});
  }
  if (d.extras & kBigWing) {
    // On the boot lid, or on the roof's trailing edge of a hatchback.
    const bool onRoof = d.cabR < deckZ;
    const float foot = onRoof ? d.roof - 0.02f : d.belt - 0.02f;
    const float z = onRoof ? s.rear(1).x + 0.05f : deckZ - 0.1f;
    const float h = foot + (onRoof ? 0.12f : d.extras & kFin ? 0.36f : 0.32f);
    for (float side : {-0.32f, 0.32f}) trim.Beam({side * d.W, foot, z - 0.05f}, {side * d.W, h, z - 0.15f}, 0.04f, 0.12f);
    trim.Box({0, h + 0.02f, z - 0.18f}, {d.W * (onRoof ? 0.8f : 0.94f), 0.04f, 0.34f});
    for (float side : {-1.0f, 1.0f})
      trim.Box({side * d.W * (onRoof ? 0.4f : 0.47f), h - 0.02f, z - 0.18f}, {0.02f, 0.16f, 0.4f});
  }
  if (d.extras & kFin) body.Box({0, d.belt + 0.13f, -L2 + 0.7f}, {0.03f, 0.26f, 1.1f});
  if (d.extras & kRoofRack) {
    const float y = d.roof + 0.05f;
    const float zf = s.front(1).x - 0.1f, zr = s.rear(1).x + 0.1f;
    for (float side : {-1.0f, 1.0f}) trim.Box({side * (s.hwCabin(d.roof) - 0.08f), y, (zf + zr) * 0.5f}, {0.05f, 0.05f, zf - zr});
    for (float z : {zf - 0.3f, (zf + zr) * 0.5f, zr + 0.3f}) chrome.Box({0, y + 0.04f, z}, {2 * s.hwCabin(d.roof) - 0.1f, 0.03f, 0.05f});
  }
  if (d.extras & kSpare) {
    const Mat4 at = MeshKit::Translate({0, (d.sill + d.belt) * 0.5f + 0.05f, -L2 - 0.02f}) * MeshKit::Rotate(90, {0, 1, 0});
    trim.Tube(0, 0.22f, 0.2f, d.r * 0.95f, at, 28);
    chrome.Tube(0.02f, 0.2f, 0, 0.2f, at, 20);
  }
  if (d.extras & kBed) {
    const float z0 = d.cabR - 0.06f, z1 = -L2 + 0.02f;
    for (float side : {-1.0f, 1.0f}) body.Box({side * (W2 - 0.04f), d.belt + 0.12f, (z0 + z1) * 0.5f}, {0.07f, 0.26f, z0 - z1});
    body.Box({0, d.belt + 0.12f, z1 + 0.03f}, {d.W - 0.04f, 0.26f, 0.06f});
    trim.Box({0, d.belt + 0.006f, (z0 + z1) * 0.5f}, {d.W - 0.14f, 0.01f, z0 - z1 - 0.08f});
  }
  if (d.extras & kBullbar) {
    for (float side : {-0.3f, 0.3f}) chrome.Beam({side * d.W, d.sill, L2 + 0.12f}, {side * d.W, faceTop + 0.05f, L2 + 0.12f}, 0.05f, 0.05f);
    chrome.Beam({-0.33f * d.W, faceTop + 0.05f, L2 + 0.12f}, {0.33f * d.W, faceTop + 0.05f, L2 + 0.12f}, 0.05f, 0.05f);
    chrome.Beam({-0.33f * d.W, d.sill + 0.15f, L2 + 0.12f}, {0.33f * d.W, d.sill + 0.15f, L2 + 0.12f}, 0.05f, 0.05f);
  }
  if (d.extras & kScoop) {
    body.Box({0, d.belt + 0.05f, d.cabF + 0.55f}, {0.5f, 0.1f, 0.7f});
    trim.Box({0, d.belt + 0.06f, d.cabF + 0.905f}, {0.42f, 0.07f, 0.02f});
  }
  if (d.extras & kStripes) {
    const float hoodZ0 = L2 - d.nose, hoodZ1 = open ? d.cabF : d.cabF;
    for (float side : {-0.11f, 0.11f}) {
      stripes.Box({side, d.belt + 0.004f, (hoodZ0 + hoodZ1) * 0.5f}, {0.12f, 0.01f, hoodZ0 - hoodZ1});
      if (!open) stripes.Box({side, d.roof - 0.015f, (s.front(1).x + s.rear(1).x) * 0.5f}, {0.12f, 0.01f, s.front(1).x - s.rear(1).x - 0.02f});
    }
  }
  if (d.extras & kLightPod) {
    for (int i = 0; i < 4; ++i) {
      const Mat4 at = MeshKit::Translate({-0.45f + 0.3f * float(i), d.belt + 0.1f, L2 - d.nose - 0.05f}) * MeshKit::Rotate(-90, {0, 1, 0});
      head.Tube(0, 0.03f, 0, 0.085f, at, 16);
      trim.Tube(-0.08f, 0.0f, 0, 0.1f, at, 16);
    }
  }
  if (d.extras & kIntakes) {
    for (float side : {-1.0f, 1.0f}) trim.Box({side * (W2 + 0.002f), (d.sill + d.belt) * 0.5f + 0.03f, -0.35f}, {0.02f, 0.2f, 0.55f});
  }
  if (d.extras & kSplitter) {
    trim.Box({0, d.sill + 0.01f, L2 + 0.05f}, {d.W + 0.04f, 0.03f, 0.18f});
    trim.Box({0, d.sill + 0.06f, -L2 - 0.04f}, {d.W * 0.8f, 0.1f, 0.1f});
  }
  if (d.extras & kMudflaps) {
    for (float z : {d.base * 0.5f - d.r - 0.06f, -d.base * 0.5f - d.r - 0.06f})
      for (float side : {-1.0f, 1.0f}) trim.Box({side * (W2 - 0.16f), d.r * 0.55f, z}, {0.26f, d.r * 0.9f, 0.015f});
  }
  if (d.extras & kSideSteps) {
    for (float side : {-1.0f, 1.0f}) chrome.Box({side * (W2 + 0.06f), d.sill - 0.04f, 0}, {0.16f, 0.04f, d.base - 2 * d.r - 0.15f});
  }

  CarMeshes m;
  m.body = body.Build(std::string(d.name) + " Body");
  m.glass = glass.Build(std::string(d.name) + " Glass");
  m.trim = trim.Build(std::string(d.name) + " Trim");
  m.chrome = chrome.Build(std::string(d.name) + " Chrome");
  m.head = head.Build(std::string(d.name) + " Headlights");
  m.tail = tail.Build(std::string(d.name) + " Taillights");
  m.plates = plates.Build(std::string(d.name) + " Plates");
  if (!stripes.empty()) m.stripes = stripes.Build(std::string(d.name) + " Stripes");
  return m;
}

// A car of the catalogue, as the showroom shows it or as it drives.
enum class Purpose { Showroom, Road };

struct CarLooks {
  std::shared_ptr<engine::Material> paint, glass, trim, chrome, head, tail, plates, stripes;
};

// The looks of a car under `holder`; returns the painted body.
engine::Object* AddLooks(engine::Scene& s, engine::Object* holder, const CarMeshes& m, const CarLooks& k) {
  engine::Object* body = parts::Part(s, holder, "Body", m.body, k.paint);
  body->SetTag("ColorBody");
  parts::Part(s, holder, "Glass", m.glass, k.glass);
  parts::Part(s, holder, "Trim", m.trim, k.trim);
  parts::Part(s, holder, "Chrome", m.chrome, k.chrome);
  parts::Part(s, holder, "Headlights", m.head, k.head);
  parts::Part(s, holder, "Taillights", m.tail, k.tail);
  parts::Part(s, holder, "Plates", m.plates, k.plates);
  if (m.stripes) parts::Part(s, holder, "Stripes", m.stripes, k.stripes);
  return body;
}

// The cockpit seen from the driver's seat: a dashboard under the windscreen, a wheel, two seats.
void AddInterior(engine::Scene& s, engine::Object* holder, const CarDesign& d, const CarLooks& k) {
  MeshKit dash, seats;
  const float y = d.belt;
  dash.Box({0, y - 0.06f, d.cabF - 0.12f}, {d.W - 2 * d.cabInset - 0.1f, 0.16f, 0.32f});
  dash.Tube(-0.02f, 0.02f, 0.15f, 0.18f,
            MeshKit::Translate({-0.35f, y + 0.08f, d.cabF - 0.4f}) * MeshKit::Rotate(90, {0, 1, 0}) * MeshKit::Rotate(-25, {0, 0, 1}), 20);
  for (float x : {-0.35f, 0.35f}) {
    seats.Box({x, y - 0.2f, d.cabF - 1.0f}, {0.45f, 0.12f, 0.45f});
    seats.Box({x, y + 0.1f, d.cabF - 1.25f}, {0.45f, 0.55f, 0.1f});
  }
  parts::Part(s, holder, "Dashboard", dash.Build(std::string(d.name) + " Dashboard"), k.trim);
  parts::Part(s, holder, "Seats", seats.Build(std::string(d.name) + " Seats"), k.trim);
}

// Game components a drivable car carries, added by their registered names when registered (the
// city's components may not be built in yet): one table, the car root's first, then each wheel
// model's. Fields name objects by path inside the car.
struct NamedComponent {
  const char* type;
  bool onWheelModels;
};
constexpr NamedComponent kRoadComponents[] = {
    {"WheelMapController", false}, {"CarCustomizationMap", false}, {"NavigatorPlayer", false},
    {"SwitchInterior", false},     {"NetworkObject", false},       {"TuningOverNetwork", false},
    {"NetworkedCarSync", false},   {"RemoveUnnecesaryMultiplayerScripts", false},
    {"CarWheelByOrvo", true},
};

void AddIfRegistered(engine::Object& car, engine::Object& o, const std::string& type,
                     const std::map<std::string, engine::Value>& fields) {
  const engine::TypeInfo* info = engine::ComponentRegistry::Find(type);
  if (!info) return;
  engine::Component* c = o.AddComponentByName(type);
  if (!c) return;
  engine::FieldContext ctx;
  ctx.self = &o;
  ctx.resolve = [&car](const std::string& path) -> engine::Object* { return car.FindChild(path); };
  for (const auto& [name, value] : fields) {
    const engine::FieldInfo* f = info->FindField(name);
    if (!f) {
      engine::Log::Error(type + " has no field '" + name + "' to set on " + car.name());
      continue;
    }
    f->set(*c, value, ctx);
  }
}

engine::Object* BuildCatalogueCar(engine::Scene& s, engine::Object* parent, const CarDesign& d, const CarMeshes& m,
                                  const CarLooks& k, Purpose purpose) {
  engine::Object* root = parts::Empty(s, parent, d.name);
  const float x = WheelX(d), zf = d.base * 0.5f, zr = -d.base * 0.5f;
  const Vec3 corners[4] = {{-x, d.r, zf}, {x, d.r, zf}, {-x, d.r, zr}, {x, d.r, zr}};
  const char* names[4] = {"FL", "FR", "RL", "RR"};
  const std::string paintPath = "materials/" + k.paint->name;
  if (purpose == Purpose::Showroom) {
    root->SetTag("CarInstance");
    parts::AddNamed(*root, "CarPriceAndStats",
                    {{"top_speed", engine::Value(d.topSpeed)}, {"whp", engine::Value(d.whp)}, {"price", engine::Value(d.price)}});
    parts::AddNamed(*root, "WheelsGarageController", {{"m_WheelSize", engine::Value(double(d.r * 2))}});
    parts::AddNamed(*root, "CarCustomization");
    parts::AddNamed(*AddLooks(s, root, m, k), "ObjectColor");
    engine::Object* slots = parts::Empty(s, root, "Wheel Models");
    for (int i = 0; i < 4; ++i) parts::Empty(s, slots, names[i], corners[i]);
    return root;
  }

  AddLooks(s, parts::Empty(s, root, "Exterior"), m, k);
  engine::Object* interior = parts::Empty(s, root, "Interior");
  AddInterior(s, interior, d, k);
  interior->SetActive(false);  // shown from the driver's seat
  // The wheels the car leaves the factory with, until the stored set is fitted.
  engine::Object* slots = parts::Empty(s, root, "Wheel Models");
  engine::TemplateRef stock = engine::Resources::LoadTemplate("wheels/Wheel_01");
  std::map<std::string, engine::Value> wheelFields{{"m_WheelSize", engine::Value(double(d.r * 2))}};
  for (int i = 0; i < 4; ++i) {
    engine::Object* anchor = parts::Empty(s, slots, names[i], corners[i]);
    if (!stock) continue;
    engine::Object* wheel = stock->Build(s, anchor);
    if (!wheel) continue;
    if (i % 2 == 1) wheel->transform().Rotate(engine::kUp, 180, engine::Space::Self);
    wheel->transform().SetLocalScale(Vec3(d.r * 2));
    wheelFields[names[i]] = engine::Value(std::string("Wheel Models/") + names[i] + "/" + wheel->name());
  }

  platform::CarRig rig;
  rig.mass = d.mass;
  rig.grip = d.grip;
  rig.drive = d.drive;
  rig.wheelRadius = d.r;
  rig.track = 2 * x;
  rig.wheelbase = d.base;
  rig.suspensionTravel = std::clamp(d.sill - 0.02f, 0.12f, 0.3f);
  rig.bodySize = {d.W, d.roof - d.sill, d.L};
  rig.bodyCenter = {0, (d.roof + d.sill) * 0.5f, 0};
  rig.maxSpeed = float(d.topSpeed);
  // Power at the wheels over the engine's speed near its power peak, back through the driveline.
  rig.engineTorque = float(d.whp) * 745.7f / (0.85f * 6000 * 2 * 3.14159265f / 60);
  rig.brakeTorque = d.mass * 0.96f;
  rig.colliderName = "Collider";
  // Just above the bonnet, at its edge under the windscreen.
  rig.hoodView = {0, d.belt + 0.22f, d.cabF + 0.05f};
  platform::VehicleController* c = platform::AddCarRig(*root, rig);
  c->finalRatio = platform::FinalRatioFor(*c, rig.maxSpeed, rig.wheelRadius);

  for (const NamedComponent& nc : kRoadComponents) {
    const std::string type = nc.type;
    if (nc.onWheelModels) {
      for (const char* n : names)
        if (engine::Object* anchor = slots->FindChild(n))
          AddIfRegistered(*root, *anchor, type, {{"targetWheel", engine::Value(std::string("Wheels/") + n)}});
      continue;
    }
    std::map<std::string, engine::Value> fields;
    if (type == "WheelMapController") fields = wheelFields;
    if (type == "CarCustomizationMap" || type == "NetworkedCarSync") fields = {{"m_MyCarMaterial", engine::Value(paintPath)}};
    // Beside the city's dressers it sends and applies other players' looks; see TuningOverNetwork.h.
    if (type == "TuningOverNetwork")
      fields = {{"bodyColor", engine::Value(engine::Value::List{engine::Value("Exterior/Body")})},
                {"wheelSize", engine::Value(double(d.r * 2))},
                {"wheelModels", engine::Value(engine::Value::List{engine::Value("Wheel Models/FL"), engine::Value("Wheel Models/FR"),
                                                                  engine::Value("Wheel Models/RL"), engine::Value("Wheel Models/RR")})}};
    if (type == "SwitchInterior") fields = {{"Interior", engine::Value("Interior")}, {"Exterior", engine::Value("Exterior")}};
    AddIfRegistered(*root, *root, type, fields);
  }
  // Online: the owner's name over the roof of other players' copies, and the cockpit that no
  // one but the driver looks at hidden on them.
  if (engine::ComponentRegistry::Find("PlayerNameOverNetwork")) {
    engine::Object* tag = parts::Empty(s, root, "NameTag", {0, d.roof + 0.9f, 0});
    engine::Object* label = parts::Empty(s, tag, "playerName");
    AddIfRegistered(*root, *label, "WorldText",
                    {{"text", engine::Value("Player")}, {"width", engine::Value(2.4)}, {"height", engine::Value(0.5)},
                     {"fontSize", engine::Value(48.0)}, {"pixelsPerMetre", engine::Value(int64_t(100))},
                     {"background", engine::Value(engine::Value::List{engine::Value(0.05), engine::Value(0.06), engine::Value(0.08), engine::Value(1.0)})}});
    AddIfRegistered(*root, *tag, "PlayerNameOverNetwork", {{"playerName", engine::Value("NameTag/playerName")}});
  }
  AddIfRegistered(*root, *interior, "RemoveObjectIfNotMine", {});
  return root;
}

void RegisterCar(const CarDesign& d) {
  CarLooks k;
  k.paint = parts::Paint(std::string(d.name) + " Paint", d.paint);
  k.glass = parts::Paint("Car Glass", {0.1f, 0.13f, 0.18f, 1});
  k.trim = parts::Paint("Car Trim", {0.05f, 0.05f, 0.06f, 1});
  k.chrome = parts::Paint("Car Chrome", {0.8f, 0.82f, 0.85f, 1});
  k.head = parts::Paint("Headlight", {2.6f, 2.6f, 2.3f, 1});
  k.tail = parts::Paint("Taillight", {2.2f, 0.1f, 0.08f, 1});
  k.plates = parts::Paint("Plate", {0.95f, 0.95f, 0.88f, 1});
  k.stripes = parts::Paint("Stripe", {0.97f, 0.97f, 0.97f, 1});
  engine::Resources::Register<engine::Material>("materials/" + k.paint->name, k.paint);
  const CarDesign* design = &d;
  // The meshes, built on the first copy of the run and shared by every later one.
  auto meshes = [=]() -> const CarMeshes& {
    return *engine::Engine::Get().Service<engine::GeneratedContent>().Get<CarMeshes>(
        std::string("meshes/cars/") + design->name, [&] { return std::make_shared<const CarMeshes>(BuildCar(*design)); });
  };
  engine::Resources::RegisterTemplate(std::string("Cars/") + d.name, [=](engine::Scene& s, engine::Object* parent) {
    return BuildCatalogueCar(s, parent, *design, meshes(), k, Purpose::Showroom);
  });
  engine::Resources::RegisterTemplate(std::string("NetVehicles/") + d.name, [=](engine::Scene& s, engine::Object* parent) {
    return BuildCatalogueCar(s, parent, *design, meshes(), k, Purpose::Road);
  });
}

}  // namespace

std::optional<CarLayout> GarageCarLayout(const std::string& name) {
  for (const CarDesign& d : kCars) {
    if (name != d.name) continue;
    CarLayout out;
    out.profile = LowerProfile(d);
    out.halfWidth = d.W * 0.5f;
    out.wheelRadius = d.r;
    const float x = WheelX(d);
    out.wheels = {Vec3{-x, d.r, d.base * 0.5f}, Vec3{x, d.r, d.base * 0.5f}, Vec3{-x, d.r, -d.base * 0.5f}, Vec3{x, d.r, -d.base * 0.5f}};
    return out;
  }
  return std::nullopt;
}

std::vector<std::string> GarageCarNames() {
  std::vector<std::string> out;
  for (const CarDesign& d : kCars) out.push_back(d.name);
  return out;
}

namespace detail {
void RegisterCars() {
  for (const CarDesign& d : kCars) RegisterCar(d);
}
}  // namespace detail

}  // namespace game::content
