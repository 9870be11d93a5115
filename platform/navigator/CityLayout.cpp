/*
 * Turns the layout's JSON text into checked lists of nodes, roads, buildings and areas, then
 * builds the look-up tables over them. Parsing is all or nothing: the first bad entry throws a
 * Refusal naming its place, and ParseCityLayout turns that into an error text and an empty result.
 * Nodes are read before roads, since a road may only name ids already seen. Index must run after
 * the lists are filled, because IndexOf and WidestAt lean on its tables. Default keeps one parsed
 * layout as an engine service.
 */
#include "platform/navigator/CityLayout.h"

#include <algorithm>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <unordered_set>

#include "engine/core/Engine.h"
#include "engine/core/JsonValue.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Services.h"

namespace platform {
namespace {

// Thrown by the helpers below and caught in ParseCityLayout, so it does not reach callers.
struct Refusal {
  std::string why;
};

// The result refers into obj, so the parsed root has to outlive it.
const engine::Value& Member(const engine::Value& obj, const std::string& key, const std::string& where) {
  const engine::Value* v = obj.Find(key);
  if (!v) throw Refusal{where + ": no \"" + key + "\""};
  return *v;
}
// Every number of a layout is metres (or a lane count) on a city's scale: a million metres is
// far beyond any city and keeps every sum and grid size finite.
constexpr double kMaxMetres = 1e6;

float Number(const engine::Value& obj, const std::string& key, const std::string& where, double lo = -kMaxMetres,
             double hi = kMaxMetres) {
  const engine::Value& v = Member(obj, key, where);
  if (!v.isNumber()) throw Refusal{where + "." + key + ": not a number"};
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused
  // too.
  if (!(v.number() >= lo && v.number() <= hi))
    throw Refusal{where + "." + key + ": outside " + std::to_string(int64_t(lo)) + " .. " + std::to_string(int64_t(hi))};
  return float(v.number());
}
// The fallback stands in for a missing key only; a key that is present with a wrong type or range
// is still refused.
float NumberOr(const engine::Value& obj, const std::string& key, const std::string& where, float fallback,
               double lo = -kMaxMetres, double hi = kMaxMetres) {
  return obj.Find(key) ? Number(obj, key, where, lo, hi) : fallback;
}
// ListOf returns a reference, so a missing key needs an empty list that outlives the call.
const engine::Value::List kNoList;

const engine::Value::List& ListOf(const engine::Value& root, const std::string& key) {
  const engine::Value* v = root.Find(key);
  if (!v) return kNoList;
  if (!v->isList()) throw Refusal{key + ": not a list"};
  return v->list();
}
void RequireObject(const engine::Value& v, const std::string& where) {
  if (!v.isMap()) throw Refusal{where + ": not an object"};
}

}  // namespace

// The one layout of an engine run, read on first use.
namespace {
// A null layout means not read yet. A failed read stores an empty layout, so the file is not tried
// again and the error is logged once.
struct LayoutCache {
  std::unique_ptr<CityLayout> layout;
};
}  // namespace

// The table has one slot per id up to the highest, capped at four times the node count plus 64, so
// one huge id cannot make it huge. With ids 0, 5 and 1000 it gets 3 * 4 + 64 = 76 slots: 0 and 5
// are found directly, 1000 by the scan in IndexOf. Unused slots hold nodes.size(), the "not found"
// answer.
void CityLayout::Index() {
  int top = -1;
  for (const Node& n : nodes) top = std::max(top, n.id);
  // Ids are the layout's own; a sparse one far beyond the count is looked up by a scan.
  indexOf_.assign(size_t(std::min<int64_t>(int64_t(top) + 1, int64_t(nodes.size()) * 4 + 64)), nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i)
    if (size_t(nodes[i].id) < indexOf_.size()) indexOf_[size_t(nodes[i].id)] = i;
  // Comes after the id table is filled, since IndexOf reads it to find both ends of each road.
  widest_.assign(nodes.size(), 0);
  for (const Road& r : roads)
    for (int id : {r.from, r.to})
      if (size_t i = IndexOf(id); i < nodes.size()) widest_[i] = std::max(widest_[i], r.width);
}

size_t CityLayout::IndexOf(int id) const {
  if (id >= 0 && size_t(id) < indexOf_.size()) return indexOf_[size_t(id)];
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].id == id) return i;
  return nodes.size();
}

engine::Vec3 CityLayout::At(int id) const {
  const size_t i = IndexOf(id);
  return i < nodes.size() ? engine::Vec3(nodes[i].x, 0, nodes[i].z) : engine::Vec3(0);
}

// Checked against widest_ rather than nodes, so the answer is 0 while Index has not run.
float CityLayout::WidestAt(int id) const {
  const size_t i = IndexOf(id);
  return i < widest_.size() ? widest_[i] : 0.0f;
}

const CityLayout& CityLayout::Default() {
  auto& cache = engine::Engine::Get().Service<LayoutCache>();
  if (!cache.layout) {
    std::string why;
    auto read = LoadCityLayout(engine::Resources::AssetDir() + "/city/layout.json", &why);
    if (!read) engine::Log::Error("The city layout cannot be read: " + why);
    cache.layout = std::make_unique<CityLayout>(read.value_or(CityLayout{}));
  }
  return *cache.layout;
}

void CityLayout::Bounds(engine::Vec2* min, engine::Vec2* max) const {
  const float inf = std::numeric_limits<float>::infinity();
  // Starting inside out lets the first point taken set both corners.
  engine::Vec2 lo{inf, inf}, hi{-inf, -inf};
  auto take = [&](float x, float z) {
    lo = glm::min(lo, engine::Vec2(x, z));
    hi = glm::max(hi, engine::Vec2(x, z));
  };
  for (const Node& n : nodes) take(n.x, n.z);
  for (const Building& b : buildings) {
    // Buildings are stored by their centre: one at x = 10 with w = 4 reaches from 8 to 12.
    take(b.x - b.w / 2, b.z - b.d / 2);
    take(b.x + b.w / 2, b.z + b.d / 2);
  }
  // Still inside out means nothing was taken, and an empty layout gets a zero rectangle at the
  // origin instead of infinities.
  if (lo.x > hi.x) lo = hi = engine::Vec2(0, 0);
  *min = lo;
  *max = hi;
}

std::optional<CityLayout> ParseCityLayout(std::string_view json, std::string* error) {
  try {
    const engine::Value root = engine::ParseJsonValue(json);
    RequireObject(root, "layout");
    CityLayout out;
    // Catches repeated node ids, and later tells whether a road's ends exist.
    std::unordered_set<int> ids;
    const auto& nodes = ListOf(root, "nodes");
    for (size_t i = 0; i < nodes.size(); ++i) {
      const std::string where = "nodes[" + std::to_string(i) + "]";
      RequireObject(nodes[i], where);
      const engine::Value& id = Member(nodes[i], "id", where);
      // The range is checked on the wide integer before it is narrowed to int, so a large id
      // cannot wrap into another one. Index also relies on ids not being negative.
      if (!id.isInt() || id.integer() < 0 || id.integer() > std::numeric_limits<int>::max())
        throw Refusal{where + ".id: not a whole number of 0 or more"};
      CityLayout::Node n{int(id.integer()), Number(nodes[i], "x", where), Number(nodes[i], "z", where)};
      if (!ids.insert(n.id).second) throw Refusal{where + ": node " + std::to_string(n.id) + " given twice"};
      out.nodes.push_back(n);
    }
    const auto& roads = ListOf(root, "roads");
    for (size_t i = 0; i < roads.size(); ++i) {
      const std::string where = "roads[" + std::to_string(i) + "]";
      RequireObject(roads[i], where);
      CityLayout::Road r;
      for (auto [key, field] : {std::pair{"from", &r.from}, std::pair{"to", &r.to}}) {
        const engine::Value& v = Member(roads[i], key, where);
        if (!v.isInt() || !ids.count(int(v.integer())))
          throw Refusal{where + "." + key + ": no node " + (v.isInt() ? std::to_string(v.integer()) : v.KindName())};
        *field = int(v.integer());
      }
      r.width = NumberOr(roads[i], "width", where, r.width, 0, 1000);
      // A lane each way at least: the traffic lanes divide the width between them.
      r.lanes = int(NumberOr(roads[i], "lanes", where, float(r.lanes), 1, 64));
      // Optional: a missing or non-text kind leaves the default "street".
      if (const engine::Value* k = roads[i].Find("kind"); k && k->isText()) r.kind = k->text();
      out.roads.push_back(r);
    }
    const auto& buildings = ListOf(root, "buildings");
    for (size_t i = 0; i < buildings.size(); ++i) {
      const std::string where = "buildings[" + std::to_string(i) + "]";
      RequireObject(buildings[i], where);
      const engine::Value& b = buildings[i];
      CityLayout::Building out1{Number(b, "x", where),       Number(b, "z", where),
                                Number(b, "w", where, 0, 1e4), Number(b, "d", where, 0, 1e4),
                                NumberOr(b, "h", where, 10, 0, 1e4), engine::Color::White()};
      // A colour is optional and never refuses the layout: with fewer than three entries the
      // building stays white, a channel that is not a number stays 1, and entries past the fourth
      // are ignored. [0.2, 0.4, 0.6] gets alpha 1.
      if (const engine::Value* c = b.Find("color"); c && c->isList() && c->list().size() >= 3) {
        float ch[4] = {1, 1, 1, 1};
        for (size_t k = 0; k < std::min<size_t>(4, c->list().size()); ++k)
          if (c->list()[k].isNumber()) ch[k] = float(c->list()[k].number());
        out1.color = {ch[0], ch[1], ch[2], ch[3]};
      }
      out.buildings.push_back(out1);
    }
    for (auto [key, into] : {std::pair{"parks", &out.parks}, std::pair{"lots", &out.lots}}) {
      const auto& areas = ListOf(root, key);
      for (size_t i = 0; i < areas.size(); ++i) {
        const std::string where = std::string(key) + "[" + std::to_string(i) + "]";
        RequireObject(areas[i], where);
        into->push_back({Number(areas[i], "x", where), Number(areas[i], "z", where), Number(areas[i], "size", where, 0.1, 1e4)});
      }
    }
    // Last, once every list is complete.
    out.Index();
    return out;
  } catch (const Refusal& r) {
    if (error) *error = r.why;
  } catch (const engine::JsonError& e) {
    if (error) *error = e.what();
  }
  return std::nullopt;
}

std::optional<CityLayout> LoadCityLayout(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + path;
    return std::nullopt;
  }
  std::stringstream text;
  text << in.rdbuf();
  auto layout = ParseCityLayout(text.str(), error);
  // Puts the file in front of the parser's reason, as in "<path>: nodes[2]: no "x"".
  if (!layout && error) *error = path + ": " + *error;
  return layout;
}

}  // namespace platform
