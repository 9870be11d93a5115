/*
 * Builds the driving range entirely in code when the scene manager calls the registered assembly.
 * One list of centre-line points feeds the road, the waypoints and both traffic lanes, so changing
 * the loop's constants moves them together. The cars come next, placed relative to a point of that
 * same list, and the camera and traffic are then tied to the player's car. If the car catalogue is
 * empty, building stops after the scenery, leaving no cars, camera or sun.
 */
#include "game/events/DrivingRange.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "game/events/AIControllerByOrvo.h"
#include "game/shell/ProfileStore.h"
#include "platform/traffic/TrafficSystem.h"
#include "platform/vehicle/ChaseCamera.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/WaypointsContainer.h"

namespace game {

// The component is matched by its registered type name, so this code does not depend on its class.
void KeepOffline(engine::Object& car) {
  for (auto& c : car.components())
    if (c->IsAlive() && c->typeInfo() && c->typeInfo()->name == "NetworkedCarSync") engine::Destroy(c.get());
}


namespace {

using engine::Color;
using engine::Object;
using engine::Vec3;

// The loop: a rounded rectangle, driven clockwise seen from above.
constexpr float kHalfX = 130, kHalfZ = 80, kCorner = 45;
// The lane centres lie 5 either side of the centre line, which leaves 3 to the road's edge at 8.
constexpr float kRoadWidth = 16, kLaneOffset = 5;

struct TrackPoint {
  Vec3 at;
  Vec3 dir;  // direction of travel
};

// Lists the loop's points in driving order without repeating any. A corner gives its points from 0
// to 75 degrees, and the straight after it begins at 90 and stops short of the next corner's first
// point. With these constants the corner centres sit at x 85 and z 35, the straights are 70 and
// 170 long with 3 and 8 points, and the whole loop has 46.
std::vector<TrackPoint> CentreLine() {
  std::vector<TrackPoint> out;
  const float sx = kHalfX - kCorner, sz = kHalfZ - kCorner;
  // Corner centres, clockwise from the top right; each straight runs into the next corner.
  const Vec3 centres[4] = {{sx, 0, sz}, {sx, 0, -sz}, {-sx, 0, -sz}, {-sx, 0, sz}};
  const float startDeg[4] = {0, 90, 180, 270};  // angle of the straight's end, measured from +z clockwise
  for (int c = 0; c < 4; ++c) {
    // The corner: 90 degrees in 6 steps.
    for (int k = 0; k < 6; ++k) {
      // Angles run clockwise from +z, and dir is the radial turned a further 90 degrees. At angle
      // 0 the first corner's point is (85, 0, 80), heading along +x.
      float a = glm::radians(startDeg[c] + 15.0f * float(k));
      Vec3 radial{std::sin(a), 0, std::cos(a)};
      Vec3 dir{std::cos(a), 0, -std::sin(a)};
      out.push_back({centres[c] + radial * kCorner, dir});
    }
    // The straight to the next corner.
    float a = glm::radians(startDeg[c] + 90.0f);
    Vec3 radial{std::sin(a), 0, std::cos(a)};
    Vec3 dir{std::cos(a), 0, -std::sin(a)};
    // One radial serves both ends, because a straight leaves its corner at the angle where the
    // next corner begins.
    Vec3 from = centres[c] + radial * kCorner, to = centres[(c + 1) % 4] + radial * kCorner;
    float len = glm::length(to - from);
    // Steps are at least 20 long where the straight allows it; the minimum of one keeps a short
    // straight from dividing by zero.
    int steps = std::max(1, int(len / 20));
    for (int k = 0; k < steps; ++k) out.push_back({from + (to - from) * (float(k) / float(steps)), dir});
  }
  return out;
}

std::shared_ptr<engine::Material> Paint(const std::string& name, Color c) { return std::make_shared<engine::Material>(name, c); }

// The size is applied as the scale of a box mesh, and a collider is added only on request, so
// plain blocks are just for show.
Object* Block(engine::Scene& s, const std::string& name, Object* parent, Vec3 at, Vec3 size, std::shared_ptr<engine::Material> m,
              float yaw = 0, bool solid = false) {
  Object* o = s.CreateObject(name, parent);
  o->transform().SetPosition(at);
  o->transform().SetRotation(engine::AngleAxis(yaw, engine::kUp));
  o->transform().SetLocalScale(size);
  auto* r = o->AddComponent<engine::MeshRenderer>();
  r->mesh = "box";
  r->sharedMaterials = {std::move(m)};
  if (solid) o->AddComponent<engine::BoxCollider>();
  return o;
}

// Gives 0 for +z and 90 for +x. The vector's length does not matter, so unnormalised segment
// vectors can be passed.
float Yaw(Vec3 dir) { return glm::degrees(std::atan2(dir.x, dir.z)); }

void Assemble(engine::Scene& s) {
  const auto line = CentreLine();
  const size_t n = line.size();

  // Centred half a unit down with a height of 1, the ground has its top at y 0, the level of the
  // road points.
  Object* ground = Block(s, "Ground", nullptr, {0, -0.5f, 0}, {900, 1, 900}, Paint("Grass", {0.33f, 0.46f, 0.3f, 1}));
  ground->AddComponent<engine::BoxCollider>();

  // The road: a flat strip drawn over the ground, with edge lines.
  Object* road = s.CreateObject("Road");
  auto asphalt = Paint("Asphalt", {0.22f, 0.22f, 0.24f, 1});
  auto white = Paint("Road Line", {0.92f, 0.92f, 0.9f, 1});
  for (size_t i = 0; i < n; ++i) {
    Vec3 a = line[i].at, b = line[(i + 1) % n].at;
    Vec3 mid = (a + b) * 0.5f, d = b - a;
    float len = glm::length(d), yaw = Yaw(d);
    // The extra 1.6 of length makes neighbouring segments overlap, which covers the gaps at bends.
    // The strip has no collider, so the wheels roll on the ground beneath it.
    Block(s, "Road Segment", road, mid + Vec3(0, 0.005f, 0), {kRoadWidth, 0.01f, len + 1.6f}, asphalt, yaw);
    Vec3 right = glm::normalize(glm::cross(engine::kUp, d));
    // The line's centre is 8 - 0.4 = 7.6 from the middle. It is raised to 0.012 so that its top,
    // at 0.017, shows above the asphalt's top at 0.01.
    for (float side : {-1.0f, 1.0f})
      Block(s, "Edge Line", road, mid + right * (side * (kRoadWidth * 0.5f - 0.4f)) + Vec3(0, 0.012f, 0), {0.25f, 0.01f, len + 1.6f}, white, yaw);
  }

  // Waypoints along the centre line, each turned along the road.
  Object* points = s.CreateObject("AIPoints");
  auto* container = points->AddComponent<platform::WaypointsContainer>();
  for (size_t i = 0; i < n; ++i) {
    Object* wp = s.CreateObject("Waypoint " + std::to_string(i), points);
    wp->transform().SetPosition(line[i].at);
    // The rotation matters as much as the position: the AI driver measures the coming bend in the
    // waypoint's own frame.
    wp->transform().SetRotation(engine::AngleAxis(Yaw(line[i].dir), engine::kUp));
    container->waypoints.emplace_back(wp);
  }

  // Traffic lanes: the right-hand lane runs with the loop, the left-hand one against it.
  Object* traffic = s.CreateObject("Traffic");
  auto* system = traffic->AddComponent<platform::TrafficSystem>();
  system->carCount = 12;
  system->spawnMaxDistance = 220;
  system->despawnDistance = 260;
  // The nodes are collected first and linked in a second loop, because a link may point to a node
  // that comes later or wraps round to the start.
  std::vector<platform::TrafficNode*> with(n), against(n);
  for (size_t i = 0; i < n; ++i) {
    Vec3 right = glm::normalize(glm::cross(engine::kUp, line[i].dir));
    Object* a = s.CreateObject("Lane A " + std::to_string(i), traffic);
    a->transform().SetPosition(line[i].at + right * kLaneOffset);
    with[i] = a->AddComponent<platform::TrafficNode>();
    with[i]->speedLimit = 45;
    Object* b = s.CreateObject("Lane B " + std::to_string(i), traffic);
    b->transform().SetPosition(line[i].at - right * kLaneOffset);
    against[i] = b->AddComponent<platform::TrafficNode>();
    against[i]->speedLimit = 40;
  }
  for (size_t i = 0; i < n; ++i) {
    with[i]->next = {with[(i + 1) % n]};
    // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero: with 46
    // points, node 0 leads to node 45.
    against[i]->next = {against[(i + n - 1) % n]};
  }

  // Scenery to judge speed by: blocks of houses off the road and a few trees inside the loop.
  Object* scenery = s.CreateObject("Scenery");
  const Color houses[] = {{0.75f, 0.7f, 0.62f, 1}, {0.62f, 0.55f, 0.5f, 1}, {0.8f, 0.78f, 0.74f, 1}, {0.55f, 0.6f, 0.68f, 1}};
  int h = 0;
  for (float x = -170; x <= 170; x += 34)
    for (float z : {-125.0f, 125.0f}) {
      // Heights vary without random numbers: the first five houses are 6, 12, 18, 9 and 15 high,
      // then the pattern repeats. The row is also staggered by 0, 4 or 8, outwards from the loop.
      float height = 6 + float((h * 7) % 5) * 3;
      Block(s, "House", scenery, {x, height * 0.5f, z + (z > 0 ? 1.0f : -1.0f) * float(h % 3) * 4}, {14, height, 12},
            Paint("House", houses[h % 4]), 0, true);
      ++h;
    }
  auto leaves = Paint("Leaves", {0.18f, 0.38f, 0.18f, 1});
  auto trunk = Paint("Trunk", {0.38f, 0.26f, 0.16f, 1});
  for (int i = 0; i < 10; ++i) {
    Vec3 at{-60.0f + 13.0f * float(i), 0, (i % 2 ? 12.0f : -14.0f)};
    Block(s, "Tree Trunk", scenery, at + Vec3(0, 1.2f, 0), {0.5f, 2.4f, 0.5f}, trunk);
    Block(s, "Tree Crown", scenery, at + Vec3(0, 3.4f, 0), {2.8f, 2.6f, 2.8f}, leaves);
  }

  // The cars, from the catalogue: the player's selected car on the start straight, the AI
  // opponent a little ahead of it in the next car of the catalogue.
  const TrackPoint& start = line[6 + 1];  // on the right-hand straight, heading -z
  const auto catalogue = engine::Resources::LoadAllTemplates("NetVehicles");
  if (catalogue.empty()) {
    engine::Log::Error("DrivingRange: no cars under NetVehicles/");
    return;
  }
  // The saved id may not fit the catalogue: with 12 cars, 15 becomes 11 and a negative id becomes
  // 0. The clamp needs the check for an empty catalogue above, or its upper bound would be -1.
  const size_t selected = size_t(std::clamp<int32_t>(ProfileStore::ReadInt("selected_car_id"), 0, int32_t(catalogue.size()) - 1));
  const engine::Quat heading = engine::AngleAxis(Yaw(start.dir), engine::kUp);
  auto offline = [](Object* o) {
    KeepOffline(*o);
    return o;
  };
  Object* car = offline(catalogue[selected]->Build(s, nullptr));
  car->SetName("Player Car");
  car->SetTag("Player");
  // The player stands 6 behind the start point and the opponent 12 ahead of it, so they begin 18
  // apart.
  car->transform().SetPositionAndRotation(start.at + Vec3(0, 0.05f, 0) - start.dir * 6.0f, heading);

  // Wraps to the first car after the last; a catalogue of one gives both drivers the same model.
  Object* aiCar = offline(catalogue[(selected + 1) % catalogue.size()]->Build(s, nullptr));
  aiCar->SetName("AI Car");
  aiCar->transform().SetPositionAndRotation(start.at + Vec3(0, 0.05f, 0) + start.dir * 12.0f, heading);
  // The opponent drives its wheels itself: its controller and engine sound stay off.
  if (auto* c = aiCar->GetComponent<platform::VehicleController>()) c->SetEnabled(false);
  // The lap race's checkpoints tell the opponent from the player by this collider name.
  if (Object* collider = aiCar->FindChild("Collider")) collider->SetName("ColliderAI");
  auto* driver = aiCar->AddComponent<AIControllerByOrvo>();
  driver->AIPoints = container;
  driver->FL = aiCar->FindChild("Wheels/FL")->GetComponent<engine::WheelCollider>();
  driver->FR = aiCar->FindChild("Wheels/FR")->GetComponent<engine::WheelCollider>();
  driver->RL = aiCar->FindChild("Wheels/RL")->GetComponent<engine::WheelCollider>();
  driver->RR = aiCar->FindChild("Wheels/RR")->GetComponent<engine::WheelCollider>();
  // The driver writes its own centerOfMass to the body when it starts. Copying the body's value
  // first keeps the car's balance from being replaced by the default of zero.
  if (auto* body = aiCar->GetComponent<engine::Rigidbody>()) driver->centerOfMass = body->centerOfMass();
  driver->maxSpeed = 65;  // the loop's bends hold about this
  // Point 8, near z -11.7, is the first one ahead of the opponent, which starts near z -0.3
  // heading towards -z.
  driver->currentWayPoint = 8;
  driver->isAwake = true;

  system->playerTransform = car;

  Object* cam = s.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  auto* camera = cam->AddComponent<engine::Camera>();
  camera->backgroundColor = {0.55f, 0.72f, 0.92f, 1};
  camera->farClipPlane = 1500;
  auto* chase = cam->AddComponent<platform::ChaseCamera>();
  chase->playerCar = car;
  Object* sun = s.CreateObject("Sun");
  sun->AddComponent<engine::Light>()->intensity = 0.95f;
  sun->transform().SetEulerAngles({50, -35, 0});
  system->startOnAwake = true;
}

}  // namespace

void RegisterDrivingRange() { engine::SceneManager::RegisterAssembly("DrivingRange", Assemble); }

}  // namespace game
