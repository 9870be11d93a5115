// A headless frame of a static world: the generated city of bench/static_city.h (all static,
// a car of five moving parts, the main camera at street level with a 400 m cull distance) and
// one HUD canvas (a panel, four images, a speed text). One iteration is one whole engine frame
// on the headless backend: input, physics steps owed, every pass, the render system's culling
// through its index with OnBecameVisible, the canvas walk, frame end.
//
// core.static_world_ratio: the frame with 100,000 static objects over the same with 1,000. The
// city grows in area, not in what the camera sees, so a frame that costs what is seen and what
// moves keeps the ratio near 1. world_frame_no_hud runs the same without the canvas, to tell
// the render side (culling) from the UI's walk.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench/figures.h"
#include "bench/static_city.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Ui.h"

namespace {

using namespace engine;

// Rolls the car (and the camera on it) up and down 60 m of its street, so the view and what
// is in it change every frame while the city around stays alike.
class Cruise : public Component {
 public:
  float t = 0;
  float startZ = 0;
  void OnStart() override { startZ = transform().position().z; }
  void OnFrame() override {
    t += Time::deltaTime();
    Vec3 p = transform().position();
    p.z = startZ + 60 * std::sin(0.2f * t);
    transform().SetPosition(p);
  }
};

void AddHud(Scene& s) {
  Object* root = s.CreateObject("HUD");
  root->AddComponent<RectTransform>();
  root->AddComponent<Canvas>();
  auto rect = [&](const char* name, Vec2 at, Vec2 size) {
    Object* o = s.CreateObject(name, root);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    return o;
  };
  rect("Panel", {960, 80}, {900, 140})->AddComponent<Image>();
  for (int i = 0; i < 4; ++i) rect("Button", {200 + 500 * float(i), 980}, {160, 120})->AddComponent<Image>();
  rect("Speed", {960, 80}, {300, 80})->AddComponent<Text>()->text = "88 km/h";
}

void BM_WorldFrame(benchmark::State& state) {
  Log::SetConsole(false);
  const int objects = int(state.range(0));
  const bool hud = state.range(1) != 0;
  Engine e;
  HeadlessRunner runner(e);
  Scene& s = e.activeScene();
  bench::BuildStaticCity(s, objects);
  s.Find("Car")->AddComponent<Cruise>();
  s.Find("Main Camera")->SetParent(s.Find("Car"));
  if (hud) AddHud(s);
  runner.RunFrames(3);  // past the start calls and the first placing of the static objects
  for (auto _ : state) runner.RunFrames(1);
  auto& index = RenderSystem::Of(s);
  state.counters["static"] = double(index.staticCount());
  state.counters["chunks"] = double(index.chunkCount());
  int visible = 0;
  for (Component* c : s.ComponentsOfKind<MeshRenderer>()) visible += static_cast<MeshRenderer*>(c)->isVisible();
  state.counters["in_view"] = visible;
}
BENCHMARK(BM_WorldFrame)->Name("world_frame")->Args({1000, 1})->Args({100000, 1})->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_WorldFrame)->Name("world_frame_no_hud")->Args({1000, 0})->Args({100000, 0})->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

double FrameUs(const bench::Results& r, const std::string& name, int objects, int hud) {
  return bench::Get(r, name + "/" + std::to_string(objects) + "/" + std::to_string(hud) + "/min_time:1.000/real_time").realNsPerIter / 1e3;
}

const bool figures = [] {
  bench::Figure("core.static_world_ratio", "x", "at most 1.5", [](const bench::Results& r) {
    return FrameUs(r, "world_frame", 100000, 1) / FrameUs(r, "world_frame", 1000, 1);
  });
  return true;
}();

}  // namespace

DRIVE_BENCH_MAIN()
