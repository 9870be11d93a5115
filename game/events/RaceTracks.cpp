#include "game/events/RaceTracks.h"

#include "game/events/DrivingRange.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "game/events/AIControllerByOrvo.h"
#include "platform/vehicle/WaypointsContainer.h"

namespace game {

void RaceCarSpawn::OnFrame() {
  if (SpawnSinglePlayer* s = spawner.Get()) s->Spawn();
  else engine::Log::Error("RaceCarSpawn: no spawner set");
  SetEnabled(false);
}

void RaceCarSpawn::Describe(engine::Fields<RaceCarSpawn>& f) { f.Field("spawner", &RaceCarSpawn::spawner); }

namespace {

using engine::Color;
using engine::Object;
using engine::Vec3;
using Paint = std::shared_ptr<engine::Material>;

// One sample of a centre line: where, which way, how far along, and how sharply it turns there
// (radians a metre, positive to the right).
struct Station {
  Vec3 at;
  Vec3 dir;
  Vec3 right;
  float s = 0;
  float bend = 0;
};

struct Line {
  std::vector<Station> stations;
  bool closed = false;
  float length = 0;

  // The station nearest the distance `s` along the line (wrapped on a closed line).
  const Station& At(float s) const {
    if (closed) s = std::fmod(std::fmod(s, length) + length, length);
    s = std::clamp(s, 0.0f, length);
    size_t best = 0;
    for (size_t i = 0; i < stations.size(); ++i)
      if (std::abs(stations[i].s - s) < std::abs(stations[best].s - s)) best = i;
    return stations[best];
  }
  float DistanceTo(Vec3 p) const {
    float best = 1e9f;
    for (const auto& st : stations) best = std::min(best, glm::length(engine::Flat(p - st.at)));
    return best;
  }
};

Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float t) {
  float t2 = t * t, t3 = t2 * t;
  return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 + (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

// A smooth line through the control points, sampled about every `step` metres.
Line Smooth(const std::vector<Vec3>& control, bool closed, float step) {
  const size_t n = control.size();
  auto P = [&](long i) {
    if (closed) return control[size_t((i % long(n) + long(n)) % long(n))];
    return control[size_t(std::clamp<long>(i, 0, long(n) - 1))];
  };
  std::vector<Vec3> dense;
  const long segments = closed ? long(n) : long(n) - 1;
  for (long i = 0; i < segments; ++i)
    for (int k = 0; k < 40; ++k) dense.push_back(CatmullRom(P(i - 1), P(i), P(i + 1), P(i + 2), float(k) / 40.0f));
  if (!closed) dense.push_back(control.back());
  // Resample evenly.
  Line line;
  line.closed = closed;
  std::vector<Vec3> even{dense.front()};
  float carried = 0;
  for (size_t i = 1; i < dense.size() + (closed ? 1 : 0); ++i) {
    Vec3 a = dense[i - 1], b = dense[i % dense.size()];
    float len = glm::length(b - a);
    while (carried + len >= step) {
      float f = (step - carried) / len;
      a = a + (b - a) * f;
      len = glm::length(b - a);
      even.push_back(a);
      carried = 0;
    }
    carried += len;
  }
  if (closed && glm::length(even.back() - even.front()) < step * 0.5f) even.pop_back();
  if (!closed && glm::length(even.back() - dense.back()) > step * 0.3f) even.push_back(dense.back());
  const size_t m = even.size();
  float s = 0;
  for (size_t i = 0; i < m; ++i) {
    Station st;
    st.at = even[i];
    Vec3 next = closed ? even[(i + 1) % m] : even[std::min(i + 1, m - 1)];
    Vec3 prev = closed ? even[(i + m - 1) % m] : even[i == 0 ? 0 : i - 1];
    st.dir = glm::normalize(next - prev);
    st.right = glm::normalize(glm::cross(engine::kUp, st.dir));
    if (i > 0) s += glm::length(even[i] - even[i - 1]);
    st.s = s;
    line.stations.push_back(st);
  }
  line.length = closed ? s + glm::length(even.front() - even.back()) : s;
  for (size_t i = 0; i < m; ++i) {
    const Station& a = line.stations[closed ? (i + m - 1) % m : (i == 0 ? 0 : i - 1)];
    const Station& b = line.stations[closed ? (i + 1) % m : std::min(i + 1, m - 1)];
    // cross(a, b) points up for a turn toward +x of a +z heading: to the right in this frame
    float turn = std::atan2(glm::dot(glm::cross(a.dir, b.dir), engine::kUp), glm::dot(a.dir, b.dir));
    line.stations[i].bend = turn / std::max(0.1f, glm::length(b.at - a.at));
  }
  return line;
}

float Yaw(Vec3 dir) { return glm::degrees(std::atan2(dir.x, dir.z)); }
engine::Quat Heading(Vec3 dir) { return engine::AngleAxis(Yaw(dir), engine::kUp); }

// Looking from `from` at `to`.
engine::Quat Look(Vec3 from, Vec3 to) {
  Vec3 d = to - from;
  float pitch = -glm::degrees(std::atan2(d.y, glm::length(engine::Flat(d))));
  return engine::QuatFromEuler({pitch, Yaw(d), 0});
}

class Builder {
 public:
  explicit Builder(engine::Scene& s) : s_(s) {}

  Paint Colour(const std::string& name, Color c) {
    for (auto& p : paints_)
      if (p->name == name) return p;
    paints_.push_back(std::make_shared<engine::Material>(name, c));
    return paints_.back();
  }

  // A static box, solid when it should stop a car.
  Object* Box(const std::string& name, Object* parent, Vec3 at, Vec3 size, const Paint& m, engine::Quat rotation, bool solid = false,
              const char* mesh = "box") {
    Object* o = s_.CreateObject(name, parent);
    o->transform().SetPositionAndRotation(at, rotation);
    o->transform().SetLocalScale(size);
    auto* r = o->AddComponent<engine::MeshRenderer>();
    r->mesh = mesh;
    r->sharedMaterials = {m};
    if (solid) o->AddComponent<engine::BoxCollider>();
    o->SetStatic(true);
    return o;
  }
  Object* Box(const std::string& name, Object* parent, Vec3 at, Vec3 size, const Paint& m, float yaw = 0, bool solid = false) {
    return Box(name, parent, at, size, m, engine::AngleAxis(yaw, engine::kUp), solid);
  }

  engine::Scene& scene() { return s_; }

 private:
  engine::Scene& s_;
  std::vector<Paint> paints_;
};

struct TrackLook {
  float width = 14;
  float runoff = 7;         // grass between the road's edge and the barrier
  float kerbBend = 0.012f;  // bends sharper than this (radians a metre) get kerbs
};

// Asphalt, edge lines, kerbs on the bends and barriers along both sides.
void LayRoad(Builder& b, const Line& line, const TrackLook& look, bool barriers) {
  Object* road = b.scene().CreateObject("Track");
  road->SetStatic(true);
  auto asphalt = b.Colour("Asphalt", {0.2f, 0.2f, 0.22f, 1});
  auto white = b.Colour("Line White", {0.93f, 0.93f, 0.9f, 1});
  auto red = b.Colour("Kerb Red", {0.82f, 0.1f, 0.08f, 1});
  auto concrete = b.Colour("Barrier", {0.78f, 0.78f, 0.76f, 1});
  auto stripe = b.Colour("Barrier Stripe", {0.85f, 0.15f, 0.12f, 1});
  const size_t n = line.stations.size();
  const size_t last = line.closed ? n : n - 1;
  const float half = look.width * 0.5f;
  for (size_t i = 0; i < last; ++i) {
    const Station& a = line.stations[i];
    const Station& c = line.stations[(i + 1) % n];
    Vec3 mid = (a.at + c.at) * 0.5f, d = c.at - a.at;
    float len = glm::length(d), yaw = Yaw(d);
    Vec3 right = glm::normalize(glm::cross(engine::kUp, d));
    b.Box("Asphalt", road, mid + Vec3(0, 0.01f, 0), {look.width, 0.02f, len + 0.9f}, asphalt, yaw);
    for (float side : {-1.0f, 1.0f})
      b.Box("Edge Line", road, mid + right * (side * (half - 0.45f)) + Vec3(0, 0.025f, 0), {0.3f, 0.01f, len + 0.9f}, white, yaw);
    // Kerbs on the bends: red and white blocks, half a segment each, on both edges.
    if (std::abs(a.bend) > look.kerbBend || std::abs(c.bend) > look.kerbBend)
      for (float side : {-1.0f, 1.0f})
        for (int k = 0; k < 2; ++k) {
          Vec3 at = a.at + d * (0.25f + 0.5f * float(k)) + right * (side * (half + 0.6f)) + Vec3(0, 0.04f, 0);
          b.Box("Kerb", road, at, {1.2f, 0.08f, len * 0.5f + 0.05f}, (i + size_t(k)) % 2 ? red : white, yaw);
        }
    if (barriers)
      for (float side : {-1.0f, 1.0f}) {
        Vec3 at = mid + right * (side * (half + look.runoff)) + Vec3(0, 0.5f, 0);
        float bendOut = side * (a.bend + c.bend) * 0.5f;  // the outside of a bend is where cars go wide
        // A barrier that the other side of a tight loop would overlap is left out.
        bool tooClose = line.DistanceTo(at) < half + look.runoff - 0.5f;
        if (tooClose) continue;
        b.Box(bendOut < -look.kerbBend ? "Tyre Wall" : "Barrier", road, at, {0.6f, 1.0f, len + 0.4f},
              i % 2 ? concrete : stripe, yaw, true);
      }
  }
}

// A chequered start or finish line across the road at a station.
void Chequer(Builder& b, const Station& st, float width, const std::string& name) {
  Object* o = b.scene().CreateObject(name);
  o->SetStatic(true);
  auto white = b.Colour("Line White", {0.93f, 0.93f, 0.9f, 1});
  auto black = b.Colour("Chequer Black", {0.05f, 0.05f, 0.05f, 1});
  const int across = int(width / 1.0f);
  for (int row = 0; row < 2; ++row)
    for (int k = 0; k < across; ++k) {
      Vec3 at = st.at + st.right * ((float(k) + 0.5f) - width * 0.5f) + st.dir * (float(row) - 0.5f) + Vec3(0, 0.03f, 0);
      b.Box("Square", o, at, {1.0f, 0.01f, 1.0f}, (row + k) % 2 ? white : black, Yaw(st.dir));
    }
}

// A gantry over the road: two posts, a beam and a coloured banner.
void Gantry(Builder& b, const Station& st, float width, Color banner, const std::string& name) {
  Object* o = b.scene().CreateObject(name);
  o->SetStatic(true);
  auto metal = b.Colour("Gantry Metal", {0.35f, 0.36f, 0.4f, 1});
  auto sign = b.Colour(name + " Banner", banner);
  float half = width * 0.5f + 2.5f, yaw = Yaw(st.dir);
  for (float side : {-1.0f, 1.0f}) b.Box("Post", o, st.at + st.right * (side * half) + Vec3(0, 3.5f, 0), {0.6f, 7, 0.6f}, metal, yaw, true);
  b.Box("Beam", o, st.at + Vec3(0, 7.2f, 0), {half * 2 + 0.6f, 0.6f, 0.6f}, metal, yaw);
  b.Box("Banner", o, st.at + Vec3(0, 6.1f, 0), {half * 2 - 1.0f, 1.6f, 0.2f}, sign, yaw);
}

// Trees on the grass: trunks and layered crowns, kept off the road.
void Trees(Builder& b, const Line& line, float clear, Vec3 centre, float spread, int count, bool pines, uint32_t seed) {
  Object* o = b.scene().CreateObject("Trees");
  o->SetStatic(true);
  auto trunk = b.Colour("Trunk", {0.36f, 0.25f, 0.15f, 1});
  auto leaves = b.Colour("Leaves", {0.2f, 0.42f, 0.18f, 1});
  auto dark = b.Colour("Pine", {0.12f, 0.3f, 0.16f, 1});
  uint32_t r = seed;
  auto next = [&r] {
    r = r * 1664525u + 1013904223u;
    return float(r >> 8) / float(1 << 24);
  };
  for (int placed = 0, tries = 0; placed < count && tries < count * 20; ++tries) {
    Vec3 at = centre + Vec3((next() - 0.5f) * 2 * spread, 0, (next() - 0.5f) * 2 * spread);
    if (line.DistanceTo(at) < clear) continue;
    float h = 0.8f + next() * 0.6f;
    b.Box("Trunk", o, at + Vec3(0, 1.4f * h, 0), {0.5f, 2.8f * h, 0.5f}, trunk, 0, true);
    if (pines) {
      for (int k = 0; k < 3; ++k) {
        float w = (3.2f - float(k)) * h;
        b.Box("Crown", o, at + Vec3(0, (2.8f + 1.5f * float(k)) * h, 0), {w, 1.6f * h, w}, dark, 45.0f * float(k));
      }
    } else {
      b.Box("Crown", o, at + Vec3(0, 4.0f * h, 0), {3.6f * h, 3.2f * h, 3.6f * h}, leaves, next() * 90, false);
      b.Box("Crown", o, at + Vec3(0, 5.4f * h, 0), {2.4f * h, 1.8f * h, 2.4f * h}, leaves, next() * 90, false);
    }
    ++placed;
  }
}

// A grandstand facing the road at a station, on its left or right side: stepped seats with a
// crowd of colours, a roof on posts.
void Grandstand(Builder& b, const Station& st, float side, float offset, float length, uint32_t seed) {
  Object* o = b.scene().CreateObject("Grandstand");
  o->SetStatic(true);
  auto concrete = b.Colour("Stand Concrete", {0.62f, 0.62f, 0.66f, 1});
  auto roof = b.Colour("Stand Roof", {0.16f, 0.3f, 0.62f, 1});
  const Color crowd[] = {{0.9f, 0.2f, 0.2f, 1}, {0.95f, 0.85f, 0.2f, 1}, {0.2f, 0.45f, 0.9f, 1}, {0.95f, 0.95f, 0.95f, 1}, {0.2f, 0.7f, 0.3f, 1}};
  const float yaw = Yaw(st.dir);
  const Vec3 out = st.right * side;  // away from the road
  uint32_t r = seed;
  for (int step = 0; step < 6; ++step) {
    Vec3 base = st.at + out * (offset + 1.2f * float(step)) + Vec3(0, 0.45f * float(step + 1), 0);
    b.Box("Step", o, base, {1.2f, 0.9f * float(step + 1), length}, concrete, engine::AngleAxis(yaw, engine::kUp), step == 0);
    // The crowd: a row of small coloured blocks on each step.
    for (float z = -length * 0.5f + 0.6f; z < length * 0.5f - 0.5f; z += 0.9f) {
      r = r * 1664525u + 1013904223u;
      if ((r >> 28) < 3) continue;  // empty seats
      Vec3 at = st.at + out * (offset + 1.2f * float(step)) + st.dir * z + Vec3(0, 0.9f * float(step + 1) + 0.35f, 0);
      b.Box("Spectator", o, at, {0.5f, 0.7f, 0.5f}, b.Colour("Crowd " + std::to_string((r >> 20) % 5), crowd[(r >> 20) % 5]), yaw);
    }
  }
  const float back = offset + 7.2f;
  for (float z : {-length * 0.5f, 0.0f, length * 0.5f})
    b.Box("Roof Post", o, st.at + out * back + st.dir * z + Vec3(0, 4.5f, 0), {0.4f, 9, 0.4f}, concrete, yaw);
  b.Box("Roof", o, st.at + out * (offset + 3.6f) + Vec3(0, 9.1f, 0), {8.4f, 0.3f, length + 1}, roof, yaw);
  b.Box("Back Wall", o, st.at + out * back + Vec3(0, 4.5f, 0), {0.3f, 9, length}, roof, yaw, true);
}

Object* Need(engine::Scene& s, const std::string& path, const char* assembly) {
  // Inactive objects too: the finish camera waits switched off.
  Object* o = nullptr;
  for (auto& c : s.objects())
    if (c->IsAlive() && c->Path() == path) o = c.get();
  if (!o) engine::Log::Error(std::string(assembly) + ": the scene has no '" + path + "'");
  return o;
}

// Fills the scene file's waypoint container with waypoints along the line, each turned along it.
void FillWaypoints(engine::Scene& s, const Line& line, float spacing, float from, float to, const char* assembly) {
  Object* points = Need(s, "AIPoints", assembly);
  if (!points) return;
  auto* container = points->GetComponent<platform::WaypointsContainer>();
  int k = 0;
  for (float d = from; d < to; d += spacing, ++k) {
    const Station& st = line.At(d);
    Object* wp = s.CreateObject("Waypoint " + std::to_string(k), points);
    wp->transform().SetPositionAndRotation(st.at, Heading(st.dir));
    if (container) container->waypoints.emplace_back(wp);
  }
}

// Stands the gate children of `holder` across the road at the given distances, in child order.
void PlaceGates(engine::Scene& s, const Line& line, const std::string& holder, const std::vector<float>& at, const char* assembly) {
  Object* gates = Need(s, holder, assembly);
  if (!gates) return;
  size_t i = 0;
  for (Object* gate : gates->children()) {
    if (i >= at.size()) break;
    const Station& st = line.At(at[i++]);
    gate->transform().SetPositionAndRotation(st.at, Heading(st.dir));
  }
  if (i != at.size()) engine::Log::Error(std::string(assembly) + ": '" + holder + "' holds fewer gates than the track has stations");
}

void Place(engine::Scene& s, const std::string& path, Vec3 at, engine::Quat rotation, const char* assembly) {
  if (Object* o = Need(s, path, assembly)) o->transform().SetPositionAndRotation(at, rotation);
}

// Camera poses in pairs (a shot's start, then where it glides to), children of `holder`.
void PlacePoses(engine::Scene& s, const std::string& holder, const std::vector<std::pair<Vec3, Vec3>>& eyeAndTarget, const char* assembly) {
  Object* poses = Need(s, holder, assembly);
  if (!poses) return;
  size_t i = 0;
  for (Object* pose : poses->children()) {
    if (i >= eyeAndTarget.size()) break;
    pose->transform().SetPositionAndRotation(eyeAndTarget[i].first, Look(eyeAndTarget[i].first, eyeAndTarget[i].second));
    ++i;
  }
}

void Ground(Builder& b, Color grass, float size) { b.Box("Ground", nullptr, {0, -0.5f, 0}, {size, 1, size}, b.Colour("Grass", grass), 0, true); }

// ---- the lap race circuit -------------------------------------------------------------------

constexpr const char* kCircuit = "LapRaceCircuit";
constexpr float kWaypointSpacing = 10;

Line CircuitLine() {
  // Clockwise seen from above; the start/finish straight runs along +x at z = 0.
  const std::vector<Vec3> control = {{-100, 0, 0},  {0, 0, 0},     {100, 0, 0},    {145, 0, 20},   {162, 0, 65},
                                     {145, 0, 110}, {100, 0, 128}, {55, 0, 115},   {20, 0, 95},    {-20, 0, 100},
                                     {-60, 0, 125}, {-105, 0, 120}, {-140, 0, 85}, {-145, 0, 40}};
  return Smooth(control, true, 5);
}

void AssembleCircuit(engine::Scene& s) {
  Builder b(s);
  const Line line = CircuitLine();
  TrackLook look;
  Ground(b, {0.3f, 0.5f, 0.24f, 1}, 1200);
  LayRoad(b, line, look, true);
  // The start/finish line a little way down the straight; the grid behind it.
  float finish = 0;
  {
    float best = 1e9f;
    for (const auto& st : line.stations)
      if (float d = glm::length(st.at - Vec3(-20, 0, 0)); d < best) best = d, finish = st.s;
  }
  const Station& fin = line.At(finish);
  Chequer(b, fin, look.width, "Start Finish Line");
  Gantry(b, fin, look.width, {0.85f, 0.12f, 0.1f, 1}, "Start Gantry");
  // Grid boxes: two slots side by side, behind the line.
  Object* grid = s.CreateObject("Grid Marks");
  grid->SetStatic(true);
  auto white = b.Colour("Line White", {0.93f, 0.93f, 0.9f, 1});
  for (int slot = 0; slot < 2; ++slot) {
    const Station& st = line.At(finish - 9.0f - 8.0f * float(slot));
    Vec3 at = st.at + st.right * (slot == 0 ? -3.0f : 3.0f) + Vec3(0, 0.03f, 0);
    b.Box("Grid Box", grid, at + st.dir * 2.6f, {3.0f, 0.01f, 0.3f}, white, Yaw(st.dir));
    for (float side : {-1.0f, 1.0f}) b.Box("Grid Box", grid, at + st.right * (side * 1.5f) + st.dir * 1.5f, {0.3f, 0.01f, 2.2f}, white, Yaw(st.dir));
  }
  // Grandstands along the straight, outside the barrier, facing the road.
  Grandstand(b, line.At(finish + 10), -1, look.width * 0.5f + look.runoff + 2, 40, 7);
  Grandstand(b, line.At(finish + 60), -1, look.width * 0.5f + look.runoff + 2, 30, 11);
  Grandstand(b, line.At(finish + 240), -1, look.width * 0.5f + look.runoff + 6, 26, 13);
  Trees(b, line, look.width * 0.5f + look.runoff + 5, {0, 0, 50}, 230, 140, false, 5);

  FillWaypoints(s, line, kWaypointSpacing, 0, line.length - 5, kCircuit);
  // Six checkpoints: the start/finish line, then evenly round the lap.
  std::vector<float> gates;
  for (int i = 0; i < 6; ++i) gates.push_back(finish + line.length * float(i) / 6.0f);
  PlaceGates(s, line, "CheckPoints", gates, kCircuit);
  // The grid: the player on the left slot, the AI car on the right one just ahead.
  const Station& p = line.At(finish - 17);
  const Station& a = line.At(finish - 9);
  Place(s, "Spawn Points/Grid 1", p.at + p.right * -3.0f, Heading(p.dir), kCircuit);
  Place(s, "AICar", a.at + a.right * 3.0f + Vec3(0, 0.05f, 0), Heading(a.dir), kCircuit);
  // The opponent drives first to the waypoint ahead of its slot, not back to the first one.
  if (Object* ai = Need(s, "AICar", kCircuit)) KeepOffline(*ai);
  if (Object* ai = Need(s, "AICar", kCircuit))
    if (auto* driver = ai->GetComponent<AIControllerByOrvo>()) driver->currentWayPoint = int32_t(std::ceil(a.s / kWaypointSpacing));
  // The camera at the finish: high on the main stand, looking at the line.
  const Station& stand = line.At(finish + 10);
  Vec3 eye = stand.at - stand.right * 12.0f + Vec3(0, 10, 0);
  Place(s, "endRaceCamera", eye, Look(eye, fin.at), kCircuit);
  // The intro: over the circuit, along the grid, in front of the cars, then behind the player.
  Vec3 gridMid = (p.at + a.at) * 0.5f;
  PlacePoses(s, "cameraPositions",
             {{{0, 70, -60}, {0, 0, 50}},
              {{-40, 55, -40}, {0, 0, 40}},
              {gridMid - p.right * 14.0f + Vec3(0, 4, 0) - p.dir * 20.0f, gridMid},
              {gridMid - p.right * 12.0f + Vec3(0, 3, 0) + p.dir * 6.0f, gridMid},
              {gridMid + p.dir * 26.0f + Vec3(0, 2.5f, 0) + p.right * 6.0f, gridMid},
              {gridMid + p.dir * 16.0f + Vec3(0, 1.8f, 0) + p.right * 2.0f, gridMid},
              {p.at - p.dir * 20.0f + Vec3(0, 8, 0), p.at + p.dir * 10.0f},
              {p.at - p.dir * 7.0f + Vec3(0, 2.6f, 0), p.at + p.dir * 12.0f + Vec3(0, 1, 0)}},
             kCircuit);
}

// ---- the time attack course -----------------------------------------------------------------

constexpr const char* kCourse = "TimeAttackCourse";

Line CourseLine() {
  // Point to point: a long sweep, a chicane, a hairpin-like double bend and a run to the finish.
  const std::vector<Vec3> control = {{0, 0, -20},  {0, 0, 60},    {20, 0, 130},  {70, 0, 170},  {120, 0, 160},
                                     {150, 0, 120}, {190, 0, 110}, {230, 0, 140}, {236, 0, 200}, {200, 0, 240},
                                     {150, 0, 250}, {110, 0, 290}, {110, 0, 350}, {140, 0, 400}, {140, 0, 460}};
  return Smooth(control, false, 5);
}

void AssembleCourse(engine::Scene& s) {
  Builder b(s);
  const Line line = CourseLine();
  TrackLook look;
  look.width = 12;
  look.runoff = 5;
  Ground(b, {0.42f, 0.5f, 0.3f, 1}, 1400);
  LayRoad(b, line, look, true);
  const float start = 25, finish = line.length - 30;
  Chequer(b, line.At(start), look.width, "Start Line");
  Gantry(b, line.At(start), look.width, {0.15f, 0.55f, 0.95f, 1}, "Start Gantry");
  Chequer(b, line.At(finish), look.width, "Finish Line");
  Gantry(b, line.At(finish), look.width, {0.95f, 0.35f, 0.15f, 1}, "Finish Gantry");
  // Mountain scenery: rocks off the road, pines.
  Object* rocks = s.CreateObject("Rocks");
  rocks->SetStatic(true);
  auto rock = b.Colour("Rock", {0.52f, 0.5f, 0.48f, 1});
  auto snow = b.Colour("Snow", {0.95f, 0.96f, 0.98f, 1});
  uint32_t r = 17;
  auto next = [&r] {
    r = r * 1664525u + 1013904223u;
    return float(r >> 8) / float(1 << 24);
  };
  for (int placed = 0, tries = 0; placed < 40 && tries < 800; ++tries) {
    Vec3 at{-200 + next() * 640, 0, -150 + next() * 750};
    float size = 6 + next() * 18;
    if (line.DistanceTo(at) < size + look.width * 0.5f + look.runoff + 4) continue;
    float h = size * (0.6f + next());
    b.Box("Rock", rocks, at + Vec3(0, h * 0.5f, 0), {size, h, size * (0.7f + next() * 0.6f)}, rock, next() * 90, true);
    if (h > 16) b.Box("Snow Cap", rocks, at + Vec3(0, h + 0.4f, 0), {size * 0.8f, 0.8f, size * 0.6f}, snow, next() * 90);
    ++placed;
  }
  Trees(b, line, look.width * 0.5f + look.runoff + 4, {120, 0, 220}, 320, 160, true, 3);

  // Waypoints from before the start to past the finish (the autopilot turns back after the last).
  FillWaypoints(s, line, 10, 10, line.length, kCourse);
  // Eight gates: the start, six along the course, the finish.
  std::vector<float> gates;
  for (int i = 0; i < 8; ++i) gates.push_back(start + (finish - start) * float(i) / 7.0f);
  PlaceGates(s, line, "CheckPoints", gates, kCourse);
  const Station& p = line.At(8);
  Place(s, "Spawn Points/Start", p.at, Heading(p.dir), kCourse);
}

}  // namespace

void RegisterRaceTracks() {
  engine::RegisterComponent<RaceCarSpawn>("RaceCarSpawn");
  engine::SceneManager::RegisterAssembly(kCircuit, AssembleCircuit);
  engine::SceneManager::RegisterAssembly(kCourse, AssembleCourse);
}

}  // namespace game
