#pragma once
// A generated city of static objects for the scale benchmarks: square blocks of 80 m (a 16 m
// street and a 64 m block) each holding two road pieces, two pavements, six buildings, four
// street lamps (a pole and a lamp head each, culled beyond 250 m) and eight small props
// (benches, bins, hydrants, culled beyond 120 m, as a designer would set them). Blocks fill
// outwards from the origin, nearest first, until the object count is reached: a round city
// whose size follows the count. Every object is static. A car of five moving parts stands in the
// street at the centre with the main camera behind it at street level, looking down the street,
// with a 250 m cull distance (what buildings hide anyway); 1,000 objects make a city about that
// wide, so a city of 1,000 and one of 100,000 put about as much in view.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace bench {

inline void BuildStaticCity(engine::Scene& s, int objects) {
  using namespace engine;
  auto paint = [](const char* name, Color c) { return std::make_shared<Material>(name, c); };
  std::vector<std::shared_ptr<Material>> walls;
  for (int i = 0; i < 8; ++i)
    walls.push_back(paint("Wall", Color(0.45f + 0.06f * float(i), 0.42f + 0.04f * float(i % 3), 0.38f + 0.05f * float(i % 4), 1)));
  auto asphalt = paint("Asphalt", Color(0.22f, 0.22f, 0.24f, 1)), pavement = paint("Pavement", Color(0.6f, 0.6f, 0.58f, 1));
  auto metal = paint("Lamp metal", Color(0.3f, 0.32f, 0.35f, 1)), glow = paint("Lamp glass", Color(1, 0.95f, 0.7f, 1));
  std::vector<std::shared_ptr<Material>> props = {paint("Bench", Color(0.45f, 0.3f, 0.15f, 1)),
                                                  paint("Bin", Color(0.2f, 0.4f, 0.25f, 1)),
                                                  paint("Hydrant", Color(0.8f, 0.15f, 0.1f, 1))};

  Object* sun = s.CreateObject("Sun");
  sun->AddComponent<Light>();
  sun->transform().SetEulerAngles({50, -30, 0});

  constexpr float kPitch = 80, kStreet = 16, kBlock = kPitch - kStreet;
  const int perBlock = 26;
  const int blocks = (objects + perBlock - 1) / perBlock;
  const int side = std::max(1, int(std::ceil(std::sqrt(double(blocks))))) + 2;
  // Block cells nearest the centre first.
  std::vector<int> cells(size_t(side * side));
  for (int i = 0; i < side * side; ++i) cells[size_t(i)] = i;
  auto centreDistance = [&](int b) {
    const float x = float(b % side) + 0.5f - float(side) / 2, z = float(b / side) + 0.5f - float(side) / 2;
    return x * x + z * z;
  };
  std::stable_sort(cells.begin(), cells.end(), [&](int a, int b) { return centreDistance(a) < centreDistance(b); });
  int made = 0;
  auto place = [&](const char* name, const char* mesh, const std::shared_ptr<Material>& m, Vec3 at, Vec3 size,
                   float cull = 0) {
    if (made >= objects) return;
    Object* o = s.CreateObject(name);
    o->SetStatic(true);
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->sharedMaterials = {m};
    r->cullDistance = cull;
    o->transform().SetPosition(at);
    o->transform().SetLocalScale(size);
    ++made;
  };
  for (int b : cells) {
    if (made >= objects) break;
    // Block corners at multiples of the pitch, the city centred on the origin; streets run
    // along x and z on the low side of each block.
    const float x0 = (float(b % side) - float(side) / 2) * kPitch, z0 = (float(b / side) - float(side) / 2) * kPitch;
    const float bx = x0 + kStreet, bz = z0 + kStreet;  // the block proper
    place("Road", "box", asphalt, {x0 + kStreet / 2, -0.1f, z0 + kPitch / 2}, {kStreet, 0.2f, kPitch});
    place("Road", "box", asphalt, {x0 + kStreet + kBlock / 2, -0.1f, z0 + kStreet / 2}, {kBlock, 0.2f, kStreet});
    place("Pavement", "box", pavement, {bx + kBlock / 2, 0.05f, bz + 1.5f}, {kBlock, 0.3f, 3});
    place("Pavement", "box", pavement, {bx + 1.5f, 0.05f, bz + kBlock / 2}, {3, 0.3f, kBlock});
    for (int i = 0; i < 6; ++i) {
      const float h = 10 + float((b * 7 + i * 13) % 50);
      const float w = 16 + float((b + i) % 5);
      place("Building", "box", walls[size_t((b + i) % 8)],
            {bx + 11 + float(i % 3) * 20.5f, h / 2, bz + 16 + float(i / 3) * 30}, {w, h, 18});
    }
    for (int i = 0; i < 4; ++i) {
      const Vec3 at{bx + 4 + float(i) * 16, 0, bz + 0.8f};
      place("Lamp post", "cylinder", metal, at + Vec3(0, 3, 0), {0.25f, 3, 0.25f}, 250);
      place("Lamp", "sphere", glow, at + Vec3(0, 6.2f, 0), {0.7f, 0.7f, 0.7f}, 250);
    }
    for (int i = 0; i < 8; ++i) {
      const int kind = (b + i) % 3;
      const Vec3 at{bx + 2 + float(i) * 8, 0, bz + 2.2f};
      if (kind == 0) place("Bench", "box", props[0], at + Vec3(0, 0.4f, 0), {1.8f, 0.8f, 0.6f}, 120);
      else if (kind == 1) place("Bin", "cylinder", props[1], at + Vec3(0, 0.5f, 0), {0.6f, 0.5f, 0.6f}, 120);
      else place("Hydrant", "cylinder", props[2], at + Vec3(0, 0.4f, 0), {0.35f, 0.4f, 0.35f}, 120);
    }
  }

  // The player's car in the street running along z at the centre, and the camera behind it.
  const float streetX = (float(side / 2) - float(side) / 2) * kPitch + kStreet / 2;
  auto body = std::make_shared<Material>("Car paint", Color(0.8f, 0.1f, 0.1f, 1));
  Object* car = s.CreateObject("Car");
  car->transform().SetPosition({streetX + 3, 0, 0});
  auto part = [&](const char* name, const char* mesh, Vec3 at, Vec3 size) {
    Object* o = s.CreateObject(name, car);
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->sharedMaterials = {body};
    o->transform().SetLocalPosition(at);
    o->transform().SetLocalScale(size);
    return o;
  };
  part("Body", "box", {0, 0.8f, 0}, {1.9f, 0.9f, 4.4f});
  for (float x : {-0.95f, 0.95f})
    for (float z : {-1.4f, 1.4f}) part("Wheel", "cylinder", {x, 0.35f, z}, {0.7f, 0.15f, 0.7f})->transform().SetLocalEulerAngles({0, 0, 90});
  Object* cam = s.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  auto* c = cam->AddComponent<Camera>();
  c->cullDistance = 250;
  c->backgroundColor = Color(0.55f, 0.7f, 0.9f, 1);
  cam->transform().SetPosition({streetX + 3, 2.2f, -7});
  cam->transform().LookAt({streetX + 3, 1.2f, 20});
}

}  // namespace bench
