/*
 * Turns the layout's JSON text into checked nodes, roads, buildings and areas, and keeps one
 * parsed copy for the engine run. Parse fills a local layout and moves it over *this as its last
 * step, so text that fails at any point leaves the object as it was. Nodes are read first because
 * roads are checked against them, and the road widths per node are worked out once the roads are
 * known. Default reads the asset file through Parse on its first call and hands out that same
 * object afterwards.
 */
#include "game/world/CityLayout.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/core/JsonValue.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Services.h"

namespace game {
namespace {

constexpr size_t kMaxItems = 1u << 20;  // a city, not a planet

// Refuses non-numbers, NaN, infinities and magnitudes above a million, and leaves *out untouched
// when it refuses.
bool Number(const engine::Value& m, const char* key, float* out) {
  const engine::Value* v = m.Find(key);
  if (!v || !v->isNumber() || !std::isfinite(v->number()) || std::abs(v->number()) > 1e6) return false;
  *out = float(v->number());
  return true;
}

// Accepts whole numbers from 0 to 1048576 (kMaxItems), so the result fits an int and can be cast
// to size_t without wrapping.
bool Whole(const engine::Value& m, const char* key, int* out) {
  const engine::Value* v = m.Find(key);
  if (!v || !v->isInt() || v->integer() < 0 || v->integer() > int64_t(kMaxItems)) return false;
  *out = int(v->integer());
  return true;
}

// Null means failure with *error set. An optional list that is absent gives the shared empty kNone
// instead, static so that the pointer outlives the call.
const engine::Value::List* ListOf(const engine::Value& root, const char* key, bool required, std::string* error) {
  static const engine::Value::List kNone;
  const engine::Value* v = root.Find(key);
  if (!v) {
    if (required) *error = std::string("no \"") + key + "\" list";
    return required ? nullptr : &kNone;
  }
  if (!v->isList() || v->list().size() > kMaxItems) {
    *error = std::string("\"") + key + "\" is not a list of at most a million entries";
    return nullptr;
  }
  return &v->list();
}

// The one layout of an engine run, read on first use.
struct LayoutCache {
  std::unique_ptr<CityLayout> layout;
};

}  // namespace

bool CityLayout::Parse(const std::string& text, std::string* error) {
  std::string why;
  CityLayout out;
  engine::Value root;
  try {
    root = engine::ParseJsonValue(text);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  if (!root.isMap()) return fail("a layout is a JSON object");
  // Each list is looked up only if the one before it succeeded, so why keeps the first error and
  // testing lots covers all five.
  const auto* nodes = ListOf(root, "nodes", true, &why);
  const auto* roads = nodes ? ListOf(root, "roads", true, &why) : nullptr;
  const auto* buildings = roads ? ListOf(root, "buildings", false, &why) : nullptr;
  const auto* parks = buildings ? ListOf(root, "parks", false, &why) : nullptr;
  const auto* lots = parks ? ListOf(root, "lots", false, &why) : nullptr;
  if (!lots) return fail(why);
  for (size_t i = 0; i < nodes->size(); ++i) {
    const auto& n = (*nodes)[i];
    CityNode node;
    if (!n.isMap() || !Whole(n, "id", &node.id) || !Number(n, "x", &node.x) || !Number(n, "z", &node.z))
      return fail("nodes[" + std::to_string(i) + "] needs an id and finite x and z");
    // With id equal to index, a road's from and to can index nodes directly, as At does.
    if (size_t(node.id) != i) return fail("nodes[" + std::to_string(i) + "] has id " + std::to_string(node.id) + "; ids count from 0 in order");
    out.nodes.push_back(node);
  }
  for (size_t i = 0; i < roads->size(); ++i) {
    const auto& r = (*roads)[i];
    CityRoad road;
    const engine::Value* kind = r.isMap() ? r.Find("kind") : nullptr;
    const std::string at = "roads[" + std::to_string(i) + "]";
    if (!r.isMap() || !Whole(r, "from", &road.from) || !Whole(r, "to", &road.to) || !Number(r, "width", &road.width) ||
        !Whole(r, "lanes", &road.lanes))
      return fail(at + " needs from, to, width and lanes");
    // A road from a node to itself is refused here too. Whole has already ruled out negatives, so
    // the casts keep the values.
    if (size_t(road.from) >= out.nodes.size() || size_t(road.to) >= out.nodes.size() || road.from == road.to)
      return fail(at + " joins nodes that do not exist");
    if (road.width < 2 || road.width > 80 || road.lanes < 1 || road.lanes > 6)
      return fail(at + ": width 2..80 m and 1..6 lanes each way");
    road.kind = kind && kind->isText() ? kind->text() : "street";
    out.roads.push_back(road);
  }
  for (size_t i = 0; i < buildings->size(); ++i) {
    const auto& b = (*buildings)[i];
    CityBuilding bl;
    if (!b.isMap() || !Number(b, "x", &bl.x) || !Number(b, "z", &bl.z) || !Number(b, "w", &bl.w) || !Number(b, "d", &bl.d) ||
        !Number(b, "h", &bl.h) || bl.w <= 0 || bl.d <= 0 || bl.h <= 0)
      return fail("buildings[" + std::to_string(i) + "] needs x, z and positive w, d, h");
    // Colour is optional: without a list of three or more the default stays. [2, 0.5, -1] becomes
    // 1, 0.5, 0 with alpha 1; an entry that is not a number counts as 1.
    if (const engine::Value* c = b.Find("color"); c && c->isList() && c->list().size() >= 3) {
      float rgba[4] = {1, 1, 1, 1};
      for (size_t k = 0; k < std::min<size_t>(4, c->list().size()); ++k)
        if (c->list()[k].isNumber()) rgba[k] = std::clamp(float(c->list()[k].number()), 0.0f, 1.0f);
      bl.color = {rgba[0], rgba[1], rgba[2], rgba[3]};
    }
    out.buildings.push_back(bl);
  }
  for (auto [list, into] : {std::pair{parks, &out.parks}, std::pair{lots, &out.lots}})
    for (const auto& a : *list) {
      CityArea area;
      if (!a.isMap() || !Number(a, "x", &area.x) || !Number(a, "z", &area.z) || !Number(a, "size", &area.size) || area.size <= 0)
        return fail("parks and lots need x, z and a positive size");
      into->push_back(area);
    }
  // A node where roads of 10 and 24 m meet gets 24; one without roads keeps 0.
  out.widest_.assign(out.nodes.size(), 0);
  for (const auto& r : out.roads)
    for (int n : {r.from, r.to}) out.widest_[size_t(n)] = std::max(out.widest_[size_t(n)], r.width);
  *this = std::move(out);
  return true;
}

// A negative node turns into a huge size_t and so gets 0, like an index past the end.
float CityLayout::WidestAt(int node) const {
  return size_t(node) < widest_.size() ? widest_[size_t(node)] : 0.0f;
}

const CityLayout& CityLayout::Default() {
  auto& cache = engine::Engine::Get().Service<LayoutCache>();
  // The empty layout is stored before reading, so a failed read is logged once and not tried again
  // in this run.
  if (!cache.layout) {
    cache.layout = std::make_unique<CityLayout>();
    const std::string path = engine::Resources::AssetDir() + "/city/layout.json";
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string why;
    if (!in || !cache.layout->Parse(ss.str(), &why))
      engine::Log::Error("The city layout " + path + " cannot be read" + (why.empty() ? "" : ": " + why));
  }
  return *cache.layout;
}

}  // namespace game
