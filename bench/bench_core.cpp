// Frame cost per component in a scene of a realistic mix: a moving main camera, a light, mesh
// renderers (some in view, some not), a HUD canvas, and behaviours of which most override only
// OnFrame, some only OnPhysicsStep and a few nothing at all. One iteration is one whole engine
// frame on the headless backend (input, physics steps owed, every pass, the render system's
// visibility check, the UI walk, the GUI passes, frame end); the figures divide it by the number
// of components. The cold figure evicts the caches before each frame, as a game's frame finds
// them after drawing and sound have run.
//
// Also: `Instantiate` of a small template into scenes of growing size (its cost must not follow
// the scene), and a 20-image UI's frame with and without 90,000 unrelated objects beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Resources.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Ui.h"

namespace {

using namespace engine;

// Most behaviours: a little state advanced every frame.
class Spinner : public Component {
 public:
  float angle = 0;
  float speed = 90;
  void OnFrame() override { angle += speed * Time::deltaTime(); }
};

// Some integrate on the fixed step.
class Drifter : public Component {
 public:
  float position = 0, velocity = 1;
  void OnPhysicsStep() override {
    velocity -= 0.01f * position;
    position += velocity * Time::fixedDeltaTime();
  }
};

// A few only carry data.
class Marker : public Component {
 public:
  int id = 0;
};

// The camera follows something, so its view (and every renderer's visibility) is new each frame.
class CameraRig : public Component {
 public:
  float t = 0;
  void OnLateFrame() override {
    t += Time::deltaTime();
    transform().SetPosition({20 * std::sin(t * 0.1f), 20, -40 + 5 * std::cos(t * 0.1f)});
    transform().LookAt({0, 0, 20});
  }
};

// A HUD as a driving screen has: a canvas, a panel, images and a label. Returns its components.
int BuildHud(Scene& s, int images) {
  Object* canvasObject = s.CreateObject("HUD");
  canvasObject->AddComponent<RectTransform>();
  canvasObject->AddComponent<Canvas>();
  Object* panel = s.CreateObject("Panel", canvasObject);
  auto* prt = panel->AddComponent<RectTransform>();
  prt->anchorMin = {0, 0};
  prt->anchorMax = {1, 1};
  prt->sizeDelta = {0, 0};
  int made = 3;
  for (int i = 0; i < images; ++i) {
    Object* o = s.CreateObject("Image " + std::to_string(i), panel);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = {100.0f + float(i % 10) * 170, 100.0f + float(i / 10) * 170};
    rt->sizeDelta = {150, 150};
    o->AddComponent<Image>();
    made += 2;
  }
  Object* label = s.CreateObject("Speed", panel);
  label->AddComponent<RectTransform>()->sizeDelta = {300, 80};
  label->AddComponent<Text>()->text = "88 km/h";
  return made + 2;
}

// Out of every 100 components: 5 renderers, 15 fixed-step behaviours, 5 markers, the rest frame
// behaviours; the first three are the camera, its rig and the light, then a HUD canvas.
void BuildMix(Scene& s, int components) {
  Object* cam = s.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<Camera>();
  cam->AddComponent<CameraRig>();
  Object* sun = s.CreateObject("Sun");
  sun->AddComponent<Light>();
  sun->transform().SetEulerAngles({50, -30, 0});
  for (int i = 3 + BuildHud(s, 8); i < components; ++i) {
    Object* o = s.CreateObject("Thing " + std::to_string(i));
    int kind = i % 100;
    if (kind < 5) {
      auto* r = o->AddComponent<MeshRenderer>();
      r->mesh = kind % 2 ? "box" : "sphere";
      // Half in front of the camera, half behind it.
      float z = (i / 100) % 2 ? 10.0f + float(i % 37) : -80.0f - float(i % 37);
      o->transform().SetPosition({float(i % 41) - 20, 0.5f, z});
    } else if (kind < 20) {
      o->AddComponent<Drifter>();
    } else if (kind < 25) {
      o->AddComponent<Marker>()->id = i;
    } else {
      o->AddComponent<Spinner>()->speed = float(i % 180);
    }
  }
}

// Writes a buffer larger than the last-level cache, so the next frame finds nothing of the
// scene cached.
void EvictCaches() {
  static std::vector<char> junk(64 << 20);
  static char round = 0;
  ++round;
  for (size_t i = 0; i < junk.size(); i += 64) junk[i] = round;
  benchmark::DoNotOptimize(junk.data());
  benchmark::ClobberMemory();
}

void RunMixedFrames(benchmark::State& state, bool cold) {
  Log::SetConsole(false);
  const int components = int(state.range(0));
  Engine e;
  HeadlessRunner runner(e);
  BuildMix(e.activeScene(), components);
  runner.RunFrames(3);  // past the start calls and the first visibility changes
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      EvictCaches();
      state.ResumeTiming();
    }
    runner.RunFrames(1);
  }
  state.counters["components"] = components;
}

void BM_MixedFrame(benchmark::State& state) { RunMixedFrames(state, false); }
BENCHMARK(BM_MixedFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

void BM_MixedFrameCold(benchmark::State& state) { RunMixedFrames(state, true); }
BENCHMARK(BM_MixedFrameCold)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

// Instantiate of a three-object template with two components, into a scene that already holds
// `objects` objects (each with a component, as scene objects have). The copies stay: a batch
// of iterations adds a few thousand objects at most to a scene of up to 100,000.
void BM_Instantiate(benchmark::State& state) {
  Log::SetConsole(false);
  const int objects = int(state.range(0));
  Engine e;
  Resources::RegisterTemplate("Bench/Coin", [](Scene& s, Object* parent) {
    Object* coin = s.CreateObject("Coin", parent);
    coin->AddComponent<Spinner>();
    Object* model = s.CreateObject("Model", coin);
    model->AddComponent<Marker>();
    s.CreateObject("Glow", model);
    return coin;
  });
  HeadlessRunner runner(e);
  Scene& s = e.activeScene();
  for (int i = 0; i < objects; ++i) s.CreateObject("Thing")->AddComponent<Marker>();
  runner.RunFrames(1);
  TemplateRef coin = Resources::LoadTemplate("Bench/Coin");
  for (auto _ : state) benchmark::DoNotOptimize(Instantiate(coin, Vec3(1, 0, 2), Quat(1, 0, 0, 0)));
}
BENCHMARK(BM_Instantiate)->Arg(0)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(3000)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A 20-image UI's frame, a finger held on it and moving (a hit test every frame), beside
// `objects` unrelated objects: roots with a child each, half of them with a component.
void BM_UiFrame(benchmark::State& state) {
  Log::SetConsole(false);
  const int objects = int(state.range(0));
  Engine e;
  HeadlessRunner runner(e);
  Scene& s = e.activeScene();
  for (int i = 0; i < objects / 2; ++i) {
    Object* root = s.CreateObject("Prop");
    Object* child = s.CreateObject("Part", root);
    if (i % 2) child->AddComponent<Marker>();
  }
  BuildHud(s, 20);
  runner.RunFrames(2);
  runner.backend().PointerDown({180, 180}, 0);
  runner.RunFrames(1);
  float x = 0;
  auto frame = [&] {
    x = x > 100 ? 0 : x + 1;
    runner.backend().PointerMove({180 + x, 180}, 0);
    runner.RunFrames(1);
  };
  for (auto _ : state) frame();
  // The machine may be shared: the figure takes the fastest of 30 batches of 200 frames, what
  // the frame costs when nothing else takes the core or the caches.
  double best = 1e300;
  for (int batch = 0; batch < 30; ++batch) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i) frame();
    best = std::min(best, std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / 200);
  }
  state.counters["best_ns"] = best;
}
BENCHMARK(BM_UiFrame)->Arg(0)->Arg(90000)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.5);

double PerComponentNs(const bench::Results& r, int components) {
  return bench::Get(r, "BM_MixedFrame/" + std::to_string(components) + "/min_time:1.000/real_time").realNsPerIter /
         components;
}

const bool figures = [] {
  bench::Figure("core.component_call_ns", "ns", "at most 10", [](const bench::Results& r) { return PerComponentNs(r, 10000); });
  bench::Figure("core.scale_ratio", "x", "at most 2",
                [](const bench::Results& r) { return PerComponentNs(r, 100000) / PerComponentNs(r, 1000); });
  // The same frame as core.component_call_ns, each begun with cold caches.
  bench::Figure("core.component_call_cold_ns", "ns", "at most 12", [](const bench::Results& r) {
    return bench::Get(r, "BM_MixedFrameCold/10000/min_time:1.000/real_time").realNsPerIter / 10000;
  });
  // One Instantiate into a scene of 100,000 objects (the goal is absolute: 5 us).
  bench::Figure("core.instantiate_us", "us", "at most 5", [](const bench::Results& r) {
    return bench::Get(r, "BM_Instantiate/100000/iterations:3000/real_time").realNsPerIter / 1000;
  });
  // The UI frame beside 90,000 unrelated objects over the same frame beside none.
  bench::Figure("ui.world_ratio", "x", "at most 1.2", [](const bench::Results& r) {
    return bench::Get(r, "BM_UiFrame/90000/min_time:0.500/real_time").counters.at("best_ns") /
           bench::Get(r, "BM_UiFrame/0/min_time:0.500/real_time").counters.at("best_ns");
  });
  return true;
}();

}  // namespace

DRIVE_BENCH_MAIN()
