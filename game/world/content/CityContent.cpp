#include "game/world/content/CityContent.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "platform/navigator/CityLayout.h"
#include "platform/traffic/TrafficSystem.h"

namespace game {
namespace {

using engine::Color;
using engine::Object;
using engine::Vec3;
using Mat = std::shared_ptr<engine::Material>;
using platform::CityLayout;
using CityRoad = CityLayout::Road;
using CityBuilding = CityLayout::Building;
using CityArea = CityLayout::Area;

constexpr float kPavement = 3.0f;  // width of a pavement beside a city road
// From a crossing's box edge back to where a car waiting at its stop line has its centre: the
// stop line lies 4.2 m back (behind the zebra), half a car behind it.
constexpr float kStopBack = 4.2f + 2.4f;

float Yaw(Vec3 dir) { return glm::degrees(std::atan2(dir.x, dir.z)); }

class Builder {
 public:
  Builder(engine::Scene& s, const CityLayout& l) : s_(s), l_(l), random_(2026) {}

  CityBuildCounts Build() {
    Object* root = s_.CreateObject("City");
    root->SetStatic(true);
    ground_ = Group("Ground", root);
    roads_ = Group("Roads", root);
    marks_ = Group("Markings", root);
    walks_ = Group("Pavements", root);
    houses_ = Group("Buildings", root);
    green_ = Group("Greenery", root);
    props_ = Group("Street Furniture", root);
    Ground();
    for (const CityRoad& r : l_.roads) Road(r);
    for (const CityLayout::Node& n : l_.nodes) Crossing(n.id);
    for (const CityBuilding& b : l_.buildings) Building(b);
    for (const CityArea& p : l_.parks) Park(p);
    for (const CityArea& a : l_.lots) Lot(a);
    Traffic();
    return counts_;
  }

 private:
  Object* Group(const char* name, Object* parent) {
    Object* o = s_.CreateObject(name, parent);
    o->SetStatic(true);
    return o;
  }

  Mat Paint(const std::string& name, Color c) {
    auto& m = paints_[name];
    if (!m) m = std::make_shared<engine::Material>(name, c);
    return m;
  }

  Object* Piece(const char* name, Object* parent, Vec3 at, Vec3 size, const Mat& m, float yaw = 0, const char* mesh = "box") {
    Object* o = s_.CreateObject(name, parent);
    o->transform().SetPositionAndRotation(at, engine::AngleAxis(yaw, engine::kUp));
    o->transform().SetLocalScale(size);
    auto* r = o->AddComponent<engine::MeshRenderer>();
    r->mesh = mesh;
    r->sharedMaterials = {m};
    o->SetStatic(true);
    ++counts_.staticObjects;
    return o;
  }

  // A slab a few centimetres thin on the ground (a road, a marking, a lawn): only its top is ever
  // seen, so it is that face alone; the sides would be triangles a pixel thin or less, which
  // cost the rasteriser all the same.
  Object* Flat(const char* name, Object* parent, Vec3 at, Vec3 size, const Mat& m, float yaw = 0) {
    const float plane = 10;  // the "plane" primitive's side
    return Piece(name, parent, at + Vec3(0, size.y * 0.5f, 0), {size.x / plane, 1, size.z / plane}, m, yaw, "plane");
  }
  Object* Mark(const char* name, Vec3 at, Vec3 size, const Mat& m, float yaw = 0) { return Flat(name, marks_, at, size, m, yaw); }

  void Ground() {
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    for (const CityLayout::Node& n : l_.nodes) {
      minX = std::min(minX, n.x), maxX = std::max(maxX, n.x);
      minZ = std::min(minZ, n.z), maxZ = std::max(maxZ, n.z);
    }
    const float margin = 400;
    Vec3 centre{(minX + maxX) * 0.5f, -0.5f, (minZ + maxZ) * 0.5f};
    Object* g = Piece("Grass", ground_, centre, {maxX - minX + 2 * margin, 1, maxZ - minZ + 2 * margin}, Paint("Grass", {0.36f, 0.5f, 0.3f, 1}));
    g->AddComponent<engine::BoxCollider>();
    // Hills far out, so the horizon is not a flat edge.
    std::uniform_real_distribution<float> u(0, 1);
    for (int i = 0; i < 40; ++i) {
      float a = float(i) / 40.0f * 6.2832f;
      float rx = (maxX - minX) * 0.5f + margin + 300, rz = (maxZ - minZ) * 0.5f + margin + 300;
      Vec3 at = centre + Vec3(std::cos(a) * rx, 0, std::sin(a) * rz);
      float h = 60 + 140 * u(random_), w = 300 + 300 * u(random_);
      Piece("Hill", ground_, {at.x, h * 0.3f, at.z}, {w, h, w}, Paint("Hill", {0.3f, 0.42f, 0.3f, 1}), 0, "sphere");
    }
  }

  // Setback of a road's drawn end from its node: where the crossing square begins.
  float Setback(int node) const { return l_.WidestAt(node) * 0.5f; }
  bool CityCrossing(int node) const {
    const size_t i = l_.IndexOf(node);
    return i < degree_.size() && degree_[i] >= 3;
  }

  void Road(const CityRoad& r) {
    if (degree_.empty()) {
      degree_.assign(l_.nodes.size(), 0);
      for (const CityRoad& each : l_.roads) ++degree_[l_.IndexOf(each.from)], ++degree_[l_.IndexOf(each.to)];
    }
    const Vec3 a = l_.At(r.from), b = l_.At(r.to);
    const Vec3 d = b - a;
    const float len = glm::length(d);
    if (len < 1) return;
    const Vec3 dir = d / len, right = glm::normalize(glm::cross(engine::kUp, dir));
    const float yaw = Yaw(dir), half = r.width * 0.5f;
    const bool highway = r.kind == "highway";
    const Mat asphalt = Paint(highway ? "Highway Asphalt" : "Asphalt", highway ? Color{0.2f, 0.2f, 0.22f, 1} : Color{0.25f, 0.25f, 0.27f, 1});
    Flat("Road", roads_, (a + b) * 0.5f + Vec3(0, 0.01f, 0), {r.width, 0.02f, len + (highway ? r.width * 0.3f : 0.0f)}, asphalt, yaw);

    const float s0 = Setback(r.from) + 3, s1 = Setback(r.to) + 3;  // markings stop before crossings
    const float markLen = len - s0 - s1;
    const Mat white = Paint("Road Line", {0.92f, 0.92f, 0.88f, 1});
    const Mat yellow = Paint("Centre Line", {0.95f, 0.78f, 0.15f, 1});
    if (markLen > 4) {
      const Vec3 from = a + dir * s0;
      auto along = [&](float off, float t0, float t1, const Mat& m, float w) {
        Vec3 mid = from + dir * ((t0 + t1) * 0.5f) + right * off + Vec3(0, 0.023f, 0);
        Mark("Line", mid, {w, 0.01f, t1 - t0}, m, yaw);
      };
      if (r.kind == "street") {
        for (float t = 0; t + 3 <= markLen; t += 9) along(0, t, t + 3, white, 0.15f);
      } else {
        along(-0.18f, 0, markLen, yellow, 0.14f);
        along(0.18f, 0, markLen, yellow, 0.14f);
        const float lane = half / float(r.lanes);
        for (int k = 1; k < r.lanes; ++k)
          for (float side : {-1.0f, 1.0f})
            for (float t = 0; t + 4 <= markLen; t += (highway ? 16.0f : 12.0f)) along(side * lane * float(k), t, t + 4, white, 0.15f);
        if (highway)
          for (float side : {-1.0f, 1.0f}) along(side * (half - 0.5f), 0, markLen, white, 0.2f);
      }
    }
    if (highway) {
      // Crash barriers on both sides.
      const Mat steel = Paint("Barrier", {0.7f, 0.72f, 0.74f, 1});
      for (float side : {-1.0f, 1.0f})
        Piece("Barrier", props_, (a + b) * 0.5f + right * (side * (half + 0.6f)) + Vec3(0, 0.45f, 0), {0.25f, 0.5f, len}, steel, yaw);
      return;
    }

    // Pavements, kerbs, trees, lamps and furniture along both sides.
    const float p0 = Setback(r.from) + kPavement, p1 = Setback(r.to) + kPavement;
    const float walkLen = len - p0 - p1 + 2 * kPavement;
    if (walkLen <= 2) return;
    const Mat walk = Paint("Pavement", {0.68f, 0.67f, 0.64f, 1});
    const Mat kerb = Paint("Kerb", {0.82f, 0.82f, 0.8f, 1});
    const Mat trunk = Paint("Trunk", {0.36f, 0.25f, 0.16f, 1});
    const Mat pole = Paint("Lamp Pole", {0.22f, 0.23f, 0.25f, 1});
    const Mat lampHead = Paint("Lamp", {1.0f, 0.93f, 0.65f, 1});
    const Mat bin = Paint("Bin", {0.18f, 0.35f, 0.22f, 1});
    const Mat bench = Paint("Bench", {0.5f, 0.33f, 0.2f, 1});
    const Mat hydrant = Paint("Hydrant", {0.8f, 0.12f, 0.1f, 1});
    const Color leaves[] = {{0.2f, 0.42f, 0.2f, 1}, {0.26f, 0.48f, 0.22f, 1}, {0.16f, 0.36f, 0.2f, 1}, {0.32f, 0.46f, 0.18f, 1}};
    std::uniform_real_distribution<float> u(0, 1);
    const Vec3 start = a + dir * (p0 - kPavement);
    for (float side : {-1.0f, 1.0f}) {
      const float off = side * (half + kPavement * 0.5f);
      Piece("Pavement", walks_, start + dir * (walkLen * 0.5f) + right * off + Vec3(0, 0.06f, 0), {kPavement, 0.12f, walkLen}, walk, yaw);
      Piece("Kerb", walks_, start + dir * (walkLen * 0.5f) + right * (side * (half + 0.1f)) + Vec3(0, 0.08f, 0), {0.2f, 0.16f, walkLen},
            kerb, yaw);
      const float treeOff = side * (half + kPavement - 0.7f);
      for (float t = 10; t < walkLen - 6; t += 28) {
        Vec3 at = start + dir * t + right * treeOff;
        float size = 3.2f + 1.6f * u(random_);
        Piece("Tree Trunk", green_, at + Vec3(0, 1.4f, 0), {0.35f, 2.8f, 0.35f}, trunk, 0, "cylinder");
        Piece("Tree Crown", green_, at + Vec3(0, 2.6f + size * 0.45f, 0), {size, size * 1.1f, size},
              Paint("Leaves " + std::to_string(int(u(random_) * 4)), leaves[int(u(random_) * 3.99f)]), 0, "sphere");
      }
      const float lampOff = side * (half + 0.45f);
      for (float t = (side > 0 ? 22.0f : 44.0f); t < walkLen - 6; t += 44) {
        Vec3 at = start + dir * t + right * lampOff;
        Piece("Lamp Post", props_, at + Vec3(0, 3.5f, 0), {0.18f, 7, 0.18f}, pole, 0, "cylinder");
        Piece("Lamp Head", props_, at + Vec3(0, 7.0f, 0) - right * (side * 0.6f), {0.5f, 0.22f, 1.2f}, lampHead, yaw + 90);
      }
      if (walkLen > 60) {
        Vec3 mid = start + dir * (walkLen * (side > 0 ? 0.4f : 0.6f)) + right * (side * (half + kPavement - 0.6f));
        Piece("Bench", props_, mid + Vec3(0, 0.45f, 0), {0.6f, 0.15f, 1.8f}, bench, yaw);
        Piece("Bin", props_, mid + dir * 3.0f + Vec3(0, 0.5f, 0), {0.5f, 1.0f, 0.5f}, bin, 0, "cylinder");
        Piece("Hydrant", props_, start + dir * 6.0f + right * (side * (half + 0.6f)) + Vec3(0, 0.4f, 0), {0.3f, 0.8f, 0.3f}, hydrant, 0,
              "cylinder");
      }
    }
  }

  // Zebra crossings and stop lines on every arm of a city crossing.
  void Crossing(int node) {
    const Vec3 c = l_.At(node);
    const float back = Setback(node);
    if (back <= 0) return;
    const Mat white = Paint("Road Line", {0.92f, 0.92f, 0.88f, 1});
    const Mat square = Paint("Crossing", {0.27f, 0.27f, 0.29f, 1});
    bool city = false;
    for (const CityRoad& r : l_.roads) {
      if (r.from != node && r.to != node) continue;
      if (r.kind == "highway") continue;
      city = true;
      const Vec3 dir = glm::normalize(l_.At(r.from == node ? r.to : r.from) - c);
      const Vec3 right = glm::normalize(glm::cross(engine::kUp, dir));
      const float yaw = Yaw(dir), half = r.width * 0.5f;
      // Stripes across the arm, 0.6 m wide with 0.6 m gaps, 3 m long in the direction of travel.
      for (float x = -half + 0.8f; x <= half - 0.8f; x += 1.2f)
        Mark("Zebra", c + dir * (back + 2.0f) + right * x + Vec3(0, 0.024f, 0), {0.6f, 0.01f, 3.0f}, white, yaw);
      // The stop line on the incoming half.
      Mark("Stop Line", c + dir * (back + 4.2f) - right * (half * 0.5f) + Vec3(0, 0.024f, 0), {half - 0.4f, 0.01f, 0.4f}, white, yaw);
    }
    if (city) Flat("Crossing", roads_, c + Vec3(0, 0.015f, 0), {back * 2, 0.02f, back * 2}, square);
  }

  void Building(const CityBuilding& b) {
    Object* o = Piece("Building", houses_, {b.x, b.h * 0.5f, b.z}, {b.w, b.h, b.d}, Paint(ColorName(b.color), b.color));
    o->AddComponent<engine::BoxCollider>();
    // Rows of windows as glass bands around the building, a ground-floor shop front below: stripes
    // of its walls, so that no pixel of a wall is drawn under them.
    const Mat glass = Paint("Window", {0.32f, 0.42f, 0.52f, 1});
    const Mat shop = Paint("Shop Front", {0.18f, 0.2f, 0.24f, 1});
    const int floors = std::min(6, int((b.h - 4) / 4.5f));
    const float step = floors > 0 ? (b.h - 5) / float(floors) : 0;
    std::vector<Stripe> stripes = {{0.3f, kWall}, {2.9f, kShop}};
    for (int f = 0; f < floors; ++f) {
      const float centre = 5 + step * (float(f) + 0.5f), half = std::min(1.6f, step * 0.5f) * 0.5f;
      stripes.push_back({centre - half, kWall});
      stripes.push_back({centre + half, kGlass});
    }
    stripes.push_back({b.h, kWall});
    auto* walls = o->GetComponent<engine::MeshRenderer>();
    walls->SetMesh(Facade(stripes, b.h));
    walls->sharedMaterials = {walls->sharedMaterials.front(), glass, shop};
    const Color dark{b.color.r * 0.55f, b.color.g * 0.55f, b.color.b * 0.58f, 1};
    Piece("Roof", houses_, {b.x, b.h + 0.3f, b.z}, {b.w + 0.4f, 0.6f, b.d + 0.4f}, Paint(ColorName(dark), dark));
    if (b.h > 40)
      Piece("Roof Unit", houses_, {b.x + b.w * 0.15f, b.h + 1.6f, b.z - b.d * 0.1f}, {b.w * 0.3f, 2.0f, b.d * 0.3f},
            Paint("Roof Unit", {0.6f, 0.6f, 0.62f, 1}));
  }

  // A building's walls from the ground up, as bands of its materials (wall, glass, shop front).
  enum Slot : uint32_t { kWall, kGlass, kShop, kSlots };
  struct Stripe {
    float top;  // metres above the ground
    Slot slot;
  };
  // The four walls of the unit box (no roof, no floor: the roof piece covers the one, the ground
  // the other) in stripes; a row of vertices is shared by the stripes above and below it, so a
  // building of six floors keeps to the 128 vertices that merge into its chunk's batch.
  static std::shared_ptr<engine::Mesh> Facade(const std::vector<Stripe>& stripes, float height) {
    auto m = std::make_shared<engine::Mesh>();
    m->name = "facade";
    std::vector<uint32_t> bySlot[kSlots];
    for (Vec3 n : {Vec3(1, 0, 0), Vec3(-1, 0, 0), Vec3(0, 0, 1), Vec3(0, 0, -1)}) {
      const Vec3 along = glm::cross(n, engine::kUp) * 0.5f, centre = n * 0.5f - Vec3(0, 0.5f, 0);
      auto row = [&](float y) {
        const Vec3 up(0, std::clamp(y / height, 0.0f, 1.0f), 0);
        const auto first = uint32_t(m->vertices.size());
        m->vertices.push_back({centre - along + up, n, {0, up.y}});
        m->vertices.push_back({centre + along + up, n, {1, up.y}});
        return first;
      };
      uint32_t below = row(0);
      float bottom = 0;
      for (const Stripe& s : stripes) {
        if (s.top <= bottom) continue;
        const uint32_t above = row(s.top);
        // cross(b - a, c - a) along n: bottom left, top left, top right; then bottom right.
        bySlot[s.slot].insert(bySlot[s.slot].end(), {below, above, above + 1, below, above + 1, below + 1});
        below = above, bottom = s.top;
      }
    }
    for (const auto& indices : bySlot) {
      m->subMeshes.push_back({uint32_t(m->indices.size()), uint32_t(indices.size())});
      m->indices.insert(m->indices.end(), indices.begin(), indices.end());
    }
    m->solidBox = true;
    m->MarkChanged();
    return m;
  }

  static std::string ColorName(const Color& c) {
    // Buildings of one colour share a material, so they batch.
    return "Facade " + std::to_string(int(c.r * 20)) + "_" + std::to_string(int(c.g * 20)) + "_" + std::to_string(int(c.b * 20));
  }

  void Park(const CityArea& p) {
    Flat("Park Lawn", green_, {p.x, 0.02f, p.z}, {p.size, 0.04f, p.size}, Paint("Lawn", {0.3f, 0.56f, 0.26f, 1}));
    const Mat path = Paint("Park Path", {0.76f, 0.7f, 0.56f, 1});
    Flat("Park Path", green_, {p.x, 0.05f, p.z}, {3, 0.02f, p.size}, path);
    Flat("Park Path", green_, {p.x, 0.05f, p.z}, {p.size, 0.02f, 3}, path);
    const Mat trunk = Paint("Trunk", {0.36f, 0.25f, 0.16f, 1});
    const Mat leaves = Paint("Park Leaves", {0.2f, 0.45f, 0.2f, 1});
    std::uniform_real_distribution<float> u(-0.45f, 0.45f), s(0, 1);
    for (int i = 0; i < 24; ++i) {
      Vec3 at{p.x + u(random_) * p.size, 0, p.z + u(random_) * p.size};
      if (std::abs(at.x - p.x) < 4 || std::abs(at.z - p.z) < 4) continue;
      float size = 4 + 3 * s(random_);
      Piece("Tree Trunk", green_, at + Vec3(0, 1.6f, 0), {0.45f, 3.2f, 0.45f}, trunk, 0, "cylinder");
      Piece("Tree Crown", green_, at + Vec3(0, 3 + size * 0.45f, 0), {size, size * 1.15f, size}, leaves, 0, "sphere");
    }
    Piece("Fountain", green_, {p.x, 0.4f, p.z}, {8, 0.8f, 8}, Paint("Stone", {0.7f, 0.7f, 0.72f, 1}), 0, "cylinder");
    Piece("Fountain Water", green_, {p.x, 0.75f, p.z}, {7, 0.1f, 7}, Paint("Water", {0.3f, 0.55f, 0.8f, 1}), 0, "cylinder");
  }

  void Lot(const CityArea& a) {
    Flat("Lot", roads_, {a.x, 0.012f, a.z}, {a.size, 0.02f, a.size}, Paint("Lot Asphalt", {0.33f, 0.33f, 0.35f, 1}));
    const Mat white = Paint("Road Line", {0.92f, 0.92f, 0.88f, 1});
    for (float x = -a.size * 0.4f; x <= a.size * 0.4f; x += 3.2f)
      Mark("Bay Line", {a.x + x, 0.025f, a.z + a.size * 0.38f}, {0.12f, 0.01f, 5}, white);
  }

  // Traffic lanes: on each road, the outer lane of each direction runs from the end of one
  // crossing to the start of the next; at a crossing it joins every other road's lane out of it.
  void Traffic() {
    Object* traffic = s_.Find("Traffic");
    if (!traffic) return;
    struct Lane {
      platform::TrafficNode* in = nullptr;   // where the lane starts (leaving `from`)
      platform::TrafficNode* out = nullptr;  // where it ends (arriving at `to`)
      int from = 0, to = 0;
    };
    std::vector<Lane> lanes;
    std::vector<std::vector<size_t>> leaving(l_.nodes.size());
    for (const CityRoad& r : l_.roads) {
      const float limit = r.kind == "highway" ? 110.0f : r.kind == "ring" ? 60.0f : r.kind == "avenue" ? 50.0f : 40.0f;
      for (int way = 0; way < 2; ++way) {
        int from = way ? r.to : r.from, to = way ? r.from : r.to;
        Vec3 a = l_.At(from), b = l_.At(to);
        Vec3 dir = glm::normalize(b - a), right = glm::normalize(glm::cross(engine::kUp, dir));
        float laneWidth = r.width * 0.5f / float(r.lanes);
        float off = laneWidth * (float(r.lanes) - 0.5f);
        // Into a crossing the lane ends where a waiting car stands, its bumper at the stop line.
        const float stop = CityCrossing(to) ? kStopBack : 1.0f;
        float back0 = std::min(Setback(from) + 1, glm::length(b - a) * 0.3f), back1 = std::min(Setback(to) + stop, glm::length(b - a) * 0.3f);
        Lane lane;
        lane.from = from, lane.to = to;
        Object* i = s_.CreateObject("Lane", traffic);
        i->transform().SetPosition(a + dir * back0 + right * off);
        lane.in = i->AddComponent<platform::TrafficNode>();
        lane.in->speedLimit = limit;
        Object* o = s_.CreateObject("Lane", traffic);
        o->transform().SetPosition(b - dir * back1 + right * off);
        lane.out = o->AddComponent<platform::TrafficNode>();
        lane.out->speedLimit = limit * 0.5f;  // slow into the crossing
        lane.in->next = {lane.out};
        leaving[l_.IndexOf(from)].push_back(lanes.size());
        lanes.push_back(lane);
        counts_.trafficNodes += 2;
      }
    }
    for (Lane& lane : lanes) {
      const auto& onward = leaving[l_.IndexOf(lane.to)];
      for (size_t k : onward)
        if (lanes[k].to != lane.from || onward.size() == 1) lane.out->next.emplace_back(lanes[k].in);
    }
    // Signals at every crossing of three roads or more, one arm at a time.
    std::vector<platform::TrafficCrossing*> crossing(l_.nodes.size(), nullptr);
    for (const Lane& lane : lanes) {
      if (!CityCrossing(lane.to)) continue;
      platform::TrafficCrossing*& x = crossing[l_.IndexOf(lane.to)];
      if (!x) {
        Object* o = s_.CreateObject("Crossing Signals", traffic);
        o->transform().SetPosition(l_.At(lane.to));
        x = o->AddComponent<platform::TrafficCrossing>();
        x->radius = Setback(lane.to) + 1.5f;
        ++counts_.trafficCrossings;
      }
      x->approaches.emplace_back(lane.out);
    }
  }

  engine::Scene& s_;
  const CityLayout& l_;
  std::mt19937 random_;
  std::map<std::string, Mat> paints_;
  std::vector<int> degree_;
  Object *ground_ = nullptr, *roads_ = nullptr, *marks_ = nullptr, *walks_ = nullptr, *houses_ = nullptr, *green_ = nullptr,
         *props_ = nullptr;
  CityBuildCounts counts_;
};

}  // namespace

CityBuildCounts BuildCity(engine::Scene& scene, const CityLayout& layout) { return Builder(scene, layout).Build(); }

void RegisterCityContent() {
  // Materials and sounds the city's templates and scene name by resource path.
  const struct {
    const char* path;
    Color color;
  } kMaterials[] = {{"City/Gold", {1.0f, 0.8f, 0.15f, 1}},     {"City/GoldDark", {0.85f, 0.6f, 0.1f, 1}},
                    {"City/White", {0.94f, 0.94f, 0.92f, 1}},  {"City/Dark", {0.2f, 0.2f, 0.22f, 1}},
                    {"City/Yellow", {0.91f, 0.82f, 0.25f, 1}}, {"City/Red", {0.88f, 0.27f, 0.18f, 1}},
                    {"City/RedGlass", {0.88f, 0.27f, 0.18f, 0.5f}}, {"City/Gate", {0.25f, 0.3f, 0.45f, 1}},
                    {"City/GateGlow", {0.3f, 0.85f, 1.0f, 1}},  {"City/Pump", {0.2f, 0.55f, 0.3f, 1}},
                    {"City/Canopy", {0.96f, 0.96f, 0.96f, 1}}, {"City/Concrete", {0.6f, 0.6f, 0.6f, 1}}};
  for (const auto& m : kMaterials) {
    std::string name = m.path;
    engine::Resources::Register<engine::Material>(m.path, std::make_shared<engine::Material>(name.substr(name.find('/') + 1), m.color));
  }
  engine::Resources::Register<engine::AudioClip>("sounds/Coin", engine::AudioClip::Tone("Coin", 1320, 0.18f, 0.4f));
  engine::Resources::Register<engine::AudioClip>("sounds/Fuel", engine::AudioClip::Noise("Fuel", 1.5f, 0.15f));
  engine::Resources::Register<engine::AudioClip>("sounds/CityHorn", engine::AudioClip::Tone("CityHorn", 415, 0.6f, 0.25f));
  engine::Resources::Register<engine::AudioClip>("sounds/CityBird", engine::AudioClip::Tone("CityBird", 2400, 0.25f, 0.15f));
  engine::Resources::Register<engine::AudioClip>("sounds/CitySiren", engine::AudioClip::Tone("CitySiren", 880, 1.2f, 0.2f));
  engine::SceneManager::RegisterAssembly("DriveCity", [](engine::Scene& s) { BuildCity(s, CityLayout::Default()); });
}

}  // namespace game
