/*
 * Paints the map's pictures pixel by pixel and hands them out as sprites. MakeCityMap loads a city
 * layout, AreaOf fixes the world rectangle and pixel grid for it, DrawCityMap paints it, and the
 * result stays in a process-wide cache behind a mutex. RegisterMapIcons paints the small icons,
 * each from its own shading function. Both work from signed distances, which Cover turns into soft
 * edges and Mix layers over what is already painted.
 */
#include "game/map/MapPictures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

namespace game {
namespace {

using engine::Color;
using engine::Vec2;

float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  const Vec2 ab = b - a;
  const float len2 = glm::dot(ab, ab);
  // A segment whose two ends coincide has zero length, so t stays 0 and the distance is taken to
  // the point a instead of dividing by zero. The clamp gives each segment round ends, which fill
  // the corners where roads meet at a node.
  const float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  return glm::length(p - (a + ab * t));
}
// The colour moves from under to over by a, while the alpha never falls below what was already
// there: opaque white at coverage 0.25 over a fully clear pixel gives alpha 0.25, and over an
// opaque pixel it stays 1.
Color Mix(Color under, Color over, float a) {
  return {under.r + (over.r - under.r) * a, under.g + (over.g - under.g) * a, under.b + (over.b - under.b) * a,
          std::max(under.a, a * over.a + under.a * (1 - a))};
}
Color RoadColor(const std::string& kind) {
  if (kind == "highway") return {0.98f, 0.80f, 0.42f, 1};
  if (kind == "ring") return {0.95f, 0.90f, 0.62f, 1};
  if (kind == "avenue") return {1.0f, 1.0f, 1.0f, 1};
  return {0.90f, 0.91f, 0.93f, 1};
}

std::shared_ptr<engine::Sprite> Icon(const std::string& name, int size, const std::function<Color(Vec2)>& shade) {
  auto tex = std::make_shared<engine::Texture>(size, size, Color::Clear());
  tex->name = name;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) tex->SetPixel(x, y, shade(Vec2((float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size))));
  auto sprite = std::make_shared<engine::Sprite>();
  sprite->texture = tex;
  sprite->name = name;
  return sprite;
}
// Signed distance to a convex polygon given in either winding (negative inside); exact inside,
// a close bound outside, which is all an anti-aliased edge needs.
float ConvexDistance(std::initializer_list<Vec2> corners, Vec2 p) {
  const std::vector<Vec2> v(corners);
  float area = 0;
  for (size_t i = 0; i < v.size(); ++i) area += v[i].x * v[(i + 1) % v.size()].y - v[(i + 1) % v.size()].x * v[i].y;
  float d = -1e30f;
  for (size_t i = 0; i < v.size(); ++i) {
    const Vec2 e = v[(i + 1) % v.size()] - v[i];
    Vec2 out = glm::normalize(Vec2(e.y, -e.x));  // right of the edge: outside for a counter-clockwise polygon
    if (area < 0) out = -out;
    d = std::max(d, glm::dot(p - v[i], out));
  }
  return d;
}
// Coverage of a shape given as a signed distance in picture units (negative inside).
float Cover(float d, float pixel) { return std::clamp(0.5f - d / pixel, 0.0f, 1.0f); }

}  // namespace

CityMapArea AreaOf(const platform::CityLayout& layout, int longSide, float margin) {
  Vec2 lo, hi;
  layout.Bounds(&lo, &hi);
  lo -= Vec2(margin, margin);
  hi += Vec2(margin, margin);
  CityMapArea a;
  const Vec2 extent = glm::max(hi - lo, Vec2(1, 1));
  const float metresPerPixel = std::max(extent.x, extent.y) / float(std::max(1, longSide));
  a.width = std::max(1, int(std::ceil(extent.x / metresPerPixel)));
  a.height = std::max(1, int(std::ceil(extent.y / metresPerPixel)));
  a.baseOffset = lo;
  // Taken from the rounded-up pixel counts, not from extent, so pixels stay square. For 300 by 101
  // metres and a long side of 100, a pixel is 3 metres, the picture 100 by 34, and the scale 300
  // by 102.
  a.realMapScale = {float(a.width) * metresPerPixel, float(a.height) * metresPerPixel};
  return a;
}

std::shared_ptr<engine::Texture> DrawCityMap(const platform::CityLayout& layout, const CityMapArea& area) {
  const Color ground{0.62f, 0.72f, 0.58f, 1};
  auto tex = std::make_shared<engine::Texture>(area.width, area.height, ground);
  // The x ratio serves both axes because AreaOf makes square pixels; an area built otherwise would
  // distort the z axis.
  const float mpp = area.realMapScale.x / float(area.width);  // metres a pixel
  auto toPixel = [&](Vec2 w) { return (w - area.baseOffset) / mpp; };
  auto pixelCentre = [&](int x, int y) { return Vec2(float(x) + 0.5f, float(y) + 0.5f); };
  auto blend = [&](int x, int y, Color c, float a) {
    if (a <= 0) return;
    tex->SetPixel(x, y, Mix(tex->GetPixel(x, y), c, a));
  };
  auto box = [&](Vec2 lo, Vec2 hi, auto&& each) {
    // Clipped to the picture, so a shape partly outside draws its visible part and one wholly
    // outside draws nothing.
    const int x0 = std::max(0, int(std::floor(lo.x))), y0 = std::max(0, int(std::floor(lo.y)));
    const int x1 = std::min(area.width - 1, int(std::ceil(hi.x))), y1 = std::min(area.height - 1, int(std::ceil(hi.y)));
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) each(x, y);
  };
  // Buildings first, roads over them where a footprint touches the kerb.
  for (const auto& b : layout.buildings) {
    const Vec2 lo = toPixel({b.x - b.w / 2, b.z - b.d / 2}), hi = toPixel({b.x + b.w / 2, b.z + b.d / 2});
    const Color c{b.color.r * 0.85f, b.color.g * 0.85f, b.color.b * 0.85f, 1};
    box(lo, hi, [&](int x, int y) {
      const Vec2 p = pixelCentre(x, y);
      // The largest of the four side distances is negative only inside the footprint. A pixel
      // centre half a pixel within the edge gets full cover, one on the edge half.
      const float d = std::max({lo.x - p.x, p.x - hi.x, lo.y - p.y, p.y - hi.y});
      blend(x, y, c, Cover(d, 1));
    });
  }
  std::vector<Vec2> nodeAt;
  std::vector<std::pair<int, Vec2>> ids;
  for (const auto& n : layout.nodes) ids.push_back({n.id, {n.x, n.z}});
  std::sort(ids.begin(), ids.end(), [](auto& a, auto& b) { return a.first < b.first; });
  auto find = [&](int id) {
    auto it = std::lower_bound(ids.begin(), ids.end(), id, [](auto& e, int v) { return e.first < v; });
    return toPixel(it->second);
  };
  // Two passes: a darker kerb under every road, then the carriageways, so crossings join cleanly.
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& r : layout.roads) {
      const Vec2 a = find(r.from), b = find(r.to);
      // Half the road's width in pixels, at least 1 so that narrow roads stay visible, plus 1 for
      // the kerb pass. An 8 metre road at 0.5 metres a pixel gives 8, and 9 for its kerb.
      const float half = std::max(1.0f, r.width / mpp / 2) + (pass == 0 ? 1.0f : 0.0f);
      const Color c = pass == 0 ? Color{0.45f, 0.47f, 0.50f, 1} : RoadColor(r.kind);
      box(glm::min(a, b) - Vec2(half + 1, half + 1), glm::max(a, b) + Vec2(half + 1, half + 1),
          [&](int x, int y) { blend(x, y, c, Cover(SegmentDistance(pixelCentre(x, y), a, b) - half, 1)); });
    }
  return tex;
}

namespace {

// A city's picture is a pure function of its layout file: drawn once in the process, then copied
// into a fresh texture for every engine that asks (tests make one engine a test).
struct DrawnMap {
  CityMapArea area;
  std::shared_ptr<const engine::Texture> picture;
};
struct DrawnMaps {
  std::mutex lock;
  std::map<std::string, DrawnMap> byFile;
};
DrawnMaps& Drawn() {
  static DrawnMaps maps;
  return maps;
}

}  // namespace

std::shared_ptr<LevelMapSettings> MakeCityMap(const std::string& layoutPath, const std::string& name, int longSide) {
  const std::string file = engine::Resources::AssetDir() + "/" + layoutPath;
  DrawnMap drawn;
  {
    DrawnMaps& maps = Drawn();
    // Held while drawing too, so a second caller for the same city waits and finds the finished
    // picture instead of drawing it again.
    std::lock_guard hold(maps.lock);
    // The size is part of the key, since the same layout at another longSide is another picture.
    // The name is not: it only labels the result.
    const std::string key = file + "@" + std::to_string(longSide);
    auto it = maps.byFile.find(key);
    if (it == maps.byFile.end()) {
      std::string error;
      auto layout = platform::LoadCityLayout(file, &error);
      // A failure is not cached, so a later call tries the file again.
      if (!layout) {
        engine::Log::Error("City map '" + name + "': " + error);
        return nullptr;
      }
      const CityMapArea area = AreaOf(*layout, longSide);
      it = maps.byFile.emplace(key, DrawnMap{area, DrawCityMap(*layout, area)}).first;
    }
    drawn = it->second;
  }
  const CityMapArea area = drawn.area;
  auto sprite = std::make_shared<engine::Sprite>();
  sprite->texture = std::make_shared<engine::Texture>(drawn.picture->width(), drawn.picture->height());
  sprite->texture->mutableRgba() = drawn.picture->rgba();
  sprite->texture->name = "map/" + name;
  sprite->name = "map/" + name;
  engine::Resources::Register<engine::Sprite>("map/" + name, sprite);
  auto settings = std::make_shared<LevelMapSettings>();
  settings->baseOffset = area.baseOffset;
  settings->realMapScale = area.realMapScale;
  settings->mapSprite = sprite;
  return settings;
}

void RegisterMapIcons() {
  // One pixel in the icons' unit square, the width over which edges fade; it must match the size
  // 64 passed to Icon below.
  const float px = 1.0f / 64;
  auto reg = [](const std::string& n, std::shared_ptr<engine::Sprite> s) { engine::Resources::Register<engine::Sprite>(n, s); };
  // An arrow pointing up the picture (the car's heading), white-rimmed blue, notched at the back.
  reg("map/PlayerArrow", Icon("map/PlayerArrow", 64, [&](Vec2 p) {
        const Vec2 q = p - Vec2(0.5f, 0.5f);
        const float body = ConvexDistance({{0, 0.44f}, {0.32f, -0.38f}, {-0.32f, -0.38f}}, q);
        const float notch = ConvexDistance({{-0.45f, -0.52f}, {0, -0.2f}, {0.45f, -0.52f}}, q);
        // Cuts the notch out of the body: a point counts as inside only when within the body and
        // outside the notch, whose tip reaches up to 0.2 below the centre.
        const float d = std::max(body, -notch);
        Color c = Mix(Color::Clear(), Color::White(), Cover(d, px));
        return Mix(c, Color{0.15f, 0.45f, 0.95f, 1}, Cover(d + 0.06f, px));
      }));
  // A red pin: a disc with a white centre.
  reg("map/TargetPin", Icon("map/TargetPin", 64, [&](Vec2 p) {
        const float d = glm::length(p - Vec2(0.5f, 0.5f));
        Color c = Mix(Color::Clear(), Color::White(), Cover(d - 0.46f, px));
        c = Mix(c, Color{0.9f, 0.15f, 0.2f, 1}, Cover(d - 0.38f, px));
        return Mix(c, Color::White(), Cover(d - 0.14f, px));
      }));
  // Another player's car: an orange rounded box, longer than wide, with a pale windscreen.
  reg("map/OtherCar", Icon("map/OtherCar", 64, [&](Vec2 p) {
        // The box has half sizes 0.2 and 0.36; pulling its corner in by 0.1 and subtracting 0.1
        // from the distance rounds the corners by that radius. At p = (0.7, 0.5), q is (0.1,
        // -0.26) and d is 0, right on the side.
        const Vec2 q = glm::abs(p - Vec2(0.5f, 0.5f)) - Vec2(0.2f, 0.36f) + Vec2(0.1f, 0.1f);
        const float d = glm::length(glm::max(q, Vec2(0, 0))) + std::min(std::max(q.x, q.y), 0.0f) - 0.1f;
        Color c = Mix(Color::Clear(), Color::White(), Cover(d, px));
        c = Mix(c, Color{1.0f, 0.55f, 0.1f, 1}, Cover(d + 0.05f, px));
        const float glass = std::max(std::abs(p.x - 0.5f) - 0.13f, std::abs(p.y - 0.68f) - 0.06f);
        return Mix(c, Color{0.85f, 0.93f, 1, 1}, Cover(glass, px));
      }));
  // A plain white disc, tinted by whoever shows it (the route's joints).
  reg("map/Dot", Icon("map/Dot", 64, [&](Vec2 p) {
        return Mix(Color::Clear(), Color::White(), Cover(glm::length(p - Vec2(0.5f, 0.5f)) - 0.48f, px));
      }));
}

}  // namespace game
