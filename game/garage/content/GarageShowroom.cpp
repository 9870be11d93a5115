// The garage's showroom, generated: floor with markings, walls with light strips, ceiling
// panels, the turntable under the car, tyre stacks, a workbench and a tool chest, the light.
// The scene file calls it by name ("assemble": ["GarageShowroom"]).
#include <cmath>

#include "game/garage/content/GarageContent.h"
#include "game/garage/content/GarageParts.h"
#include "game/garage/content/MeshKit.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Light.h"

namespace game::content {
namespace {

using engine::Color;
using engine::Vec3;

void Solid(engine::Scene& s, engine::Object* parent, const std::string& name, MeshKit& kit, Color c) {
  if (kit.empty()) return;
  parts::Part(s, parent, name, kit.Build("Showroom " + name), parts::Paint("Showroom " + name, c));
}

void AssembleShowroom(engine::Scene& s) {
  engine::Object* room = parts::Empty(s, nullptr, "Showroom");
  constexpr float kHalf = 12, kHeight = 6.5f;

  MeshKit floor, walls, ceiling, panels, strips, stripesY, turntable, ring, rubber, red, steel, wood, posters1,
      posters2, posters3;
  floor.Box({0, -0.05f, 0}, {2 * kHalf, 0.1f, 2 * kHalf});
  // Floor markings: a bay around the turntable and lane lines to the door.
  for (float x : {-4.6f, 4.6f}) stripesY.Box({x, 0.003f, 0}, {0.12f, 0.006f, 9.2f});
  for (float z : {-4.6f, 4.6f}) stripesY.Box({0, 0.003f, z}, {9.32f, 0.006f, 0.12f});
  for (int i = 0; i < 6; ++i) stripesY.Box({0, 0.003f, 6.0f + 1.0f * float(i)}, {0.16f, 0.006f, 0.5f});
  // Walls and ceiling: an open box, so the view can turn all the way round.
  walls.Box({0, kHeight * 0.5f, kHalf}, {2 * kHalf, kHeight, 0.2f});
  walls.Box({0, kHeight * 0.5f, -kHalf}, {2 * kHalf, kHeight, 0.2f});
  walls.Box({kHalf, kHeight * 0.5f, 0}, {0.2f, kHeight, 2 * kHalf});
  walls.Box({-kHalf, kHeight * 0.5f, 0}, {0.2f, kHeight, 2 * kHalf});
  ceiling.Box({0, kHeight, 0}, {2 * kHalf, 0.2f, 2 * kHalf});
  // Lights: long panels over the car, strips along the walls at head height and at the foot.
  for (float x : {-3.0f, 0.0f, 3.0f}) panels.Box({x, kHeight - 0.12f, 0}, {0.6f, 0.05f, 7.0f});
  for (float side : {-1.0f, 1.0f}) {
    strips.Box({0, 2.6f, side * (kHalf - 0.12f)}, {2 * kHalf - 0.4f, 0.08f, 0.04f});
    strips.Box({side * (kHalf - 0.12f), 2.6f, 0}, {0.04f, 0.08f, 2 * kHalf - 0.4f});
    strips.Box({0, 0.08f, side * (kHalf - 0.12f)}, {2 * kHalf - 0.4f, 0.05f, 0.04f});
    strips.Box({side * (kHalf - 0.12f), 0.08f, 0}, {0.04f, 0.05f, 2 * kHalf - 0.4f});
  }
  // Pillars in the corners of the bay.
  for (float x : {-8.0f, 8.0f})
    for (float z : {-8.0f, 8.0f}) steel.Box({x, kHeight * 0.5f, z}, {0.5f, kHeight, 0.5f});
  // The turntable: a low disc with a glowing rim.
  turntable.Tube(0, 0.06f, 0, 3.3f, MeshKit::Rotate(90, {0, 0, 1}), 64);
  ring.Tube(0, 0.045f, 3.3f, 3.42f, MeshKit::Rotate(90, {0, 0, 1}), 64);
  // Tyre stacks along the left wall, a workbench and a tool chest on the right.
  for (int stack = 0; stack < 3; ++stack)
    for (int i = 0; i < 4; ++i)
      rubber.Tube(0, 0.26f, 0.22f, 0.36f,
                  MeshKit::Translate({-kHalf + 0.6f, 0.02f + 0.27f * float(i), -5.5f + 1.0f * float(stack)}) *
                      MeshKit::Rotate(90, {0, 0, 1}),
                  24);
  wood.Box({kHalf - 0.55f, 0.9f, -3.0f}, {0.9f, 0.08f, 3.0f});
  steel.Box({kHalf - 0.55f, 0.45f, -4.4f}, {0.8f, 0.9f, 0.08f});
  steel.Box({kHalf - 0.55f, 0.45f, -1.6f}, {0.8f, 0.9f, 0.08f});
  red.Box({kHalf - 0.6f, 0.55f, 2.5f}, {0.8f, 1.1f, 1.4f});
  for (int i = 0; i < 4; ++i) steel.Box({kHalf - 1.01f, 0.25f + 0.24f * float(i), 2.5f}, {0.02f, 0.04f, 1.0f});
  // Posters on the back walls.
  posters1.Box({-4.0f, 3.8f, kHalf - 0.12f}, {2.4f, 1.5f, 0.03f});
  posters2.Box({0.0f, 3.8f, kHalf - 0.12f}, {2.4f, 1.5f, 0.03f});
  posters3.Box({4.0f, 3.8f, kHalf - 0.12f}, {2.4f, 1.5f, 0.03f});
  posters1.Box({-kHalf + 0.12f, 3.8f, 3.0f}, {0.03f, 1.5f, 2.4f});
  posters3.Box({-kHalf + 0.12f, 3.8f, -1.0f}, {0.03f, 1.5f, 2.4f});
  posters2.Box({kHalf - 0.12f, 3.8f, 5.0f}, {0.03f, 1.5f, 2.4f});
  posters1.Box({3.0f, 3.8f, -kHalf + 0.12f}, {2.4f, 1.5f, 0.03f});
  posters3.Box({-3.0f, 3.8f, -kHalf + 0.12f}, {2.4f, 1.5f, 0.03f});

  Solid(s, room, "Floor", floor, {0.2f, 0.21f, 0.23f, 1});
  Solid(s, room, "Markings", stripesY, {0.95f, 0.75f, 0.1f, 1});
  Solid(s, room, "Walls", walls, {0.3f, 0.32f, 0.36f, 1});
  Solid(s, room, "Ceiling", ceiling, {0.14f, 0.14f, 0.16f, 1});
  Solid(s, room, "Light Panels", panels, {3.0f, 3.0f, 2.9f, 1});
  Solid(s, room, "Light Strips", strips, {0.5f, 1.6f, 3.2f, 1});
  Solid(s, room, "Pillars", steel, {0.42f, 0.44f, 0.48f, 1});
  Solid(s, room, "Turntable", turntable, {0.33f, 0.34f, 0.38f, 1});
  Solid(s, room, "Turntable Rim", ring, {3.0f, 1.7f, 0.4f, 1});
  Solid(s, room, "Tyre Stacks", rubber, {0.1f, 0.1f, 0.11f, 1});
  Solid(s, room, "Tool Chest", red, {0.75f, 0.1f, 0.08f, 1});
  Solid(s, room, "Workbench", wood, {0.55f, 0.38f, 0.22f, 1});
  Solid(s, room, "Poster A", posters1, {0.9f, 0.35f, 0.1f, 1});
  Solid(s, room, "Poster B", posters2, {0.15f, 0.45f, 0.85f, 1});
  Solid(s, room, "Poster C", posters3, {0.85f, 0.8f, 0.15f, 1});

  engine::Object* sun = parts::Empty(s, room, "Showroom Light");
  auto* light = sun->AddComponent<engine::Light>();
  light->color = {1.0f, 0.97f, 0.92f, 1};
  light->intensity = 0.95f;
  sun->transform().SetEulerAngles({58, 150, 0});
}

}  // namespace

namespace detail {
void RegisterShowroom() { engine::SceneManager::RegisterAssembly("GarageShowroom", AssembleShowroom); }
}  // namespace detail

}  // namespace game::content
