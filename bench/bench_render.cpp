// Drawing speed in the window under software GL, limited to two rasteriser threads
// (LP_NUM_THREADS=2, set below before the GL driver loads) since a phone-class machine may have
// only two cores. One iteration is one whole engine frame: input, every pass, the render
// system's culling through its index, drawing straight into the back buffer, the swap.
//
//  - render_frame: 500 lit primitives (moving renderers: one draw per mesh, instanced) and a UI
//    of 200 draw commands, at 1280 x 720 and at 1920 x 1080 (render.frame_ms,
//    render.frame_1080_ms); its two halves (scene only, UI only) tell where the time goes, and
//    render_empty (a clear and a swap) is the floor any frame pays under this driver.
//  - render_static_city: 100,000 static objects of a city (roads, pavements, buildings, lamps,
//    props; bench/static_city.h) seen from behind a car at street level, 1280 x 720
//    (render.static_city_ms). Against render_static_city/1000, the same city cut to 1,000
//    objects: what is in view is alike, so the two should cost about the same.
// Every run draws at the default RenderQuality: full resolution, blob shadows, draw distance 1,
// 4x multisampling asked, which the window does not take on the software rasteriser (it would
// pay for every sample on the CPU). Counters: draw calls and triangles of the last frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "bench/figures.h"
#include "bench/static_city.h"
#include "engine/backend/sdl/SdlBackend.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Register.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "engine/ui/DrawList.h"

using namespace engine;

namespace {

// Before any window opens: the software rasteriser reads it when it starts.
const bool kTwoThreads = [] { return setenv("LP_NUM_THREADS", "2", 1) == 0; }();

void AssembleProps(Scene& s, int primitives) {
  Object* cam = s.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<Camera>();
  cam->transform().SetPosition({0, 18, -30});
  cam->transform().LookAt({0, 0, 8});
  Object* sun = s.CreateObject("Sun");
  sun->AddComponent<Light>();
  sun->transform().SetEulerAngles({50, -30, 0});
  if (primitives <= 0) return;
  Object* ground = s.CreateObject("Ground");
  ground->AddComponent<MeshRenderer>()->mesh = "plane";
  ground->transform().SetLocalScale({8, 1, 8});

  const char* shapes[] = {"box", "cylinder", "sphere"};
  std::vector<std::shared_ptr<Material>> paints;
  for (int i = 0; i < 8; ++i)
    paints.push_back(std::make_shared<Material>("Paint " + std::to_string(i),
                                                Color(0.3f + 0.09f * i, 0.8f - 0.07f * i, 0.5f, 1)));
  for (int i = 0; i < primitives - 1; ++i) {  // the ground is one of them
    Object* o = s.CreateObject("Prop " + std::to_string(i));
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = shapes[i % 3];
    r->sharedMaterials = {paints[i % paints.size()]};
    if (i % 5 == 0) r->material()->SetColor(Color(1, 0.5f, 0.1f, 1));  // some with copies of their own
    o->transform().SetPosition({float(i % 25) * 2.0f - 24, 0.5f, float(i / 25) * 2.0f - 8});
    o->transform().SetEulerAngles({0, float(i * 17 % 360), 0});
  }
}

void AddWidgets(int widgets) {
  static auto icon = std::make_shared<Texture>(64, 64, Color(0.9f, 0.9f, 1, 1));
  auto& dl = FrameDrawList();
  for (int i = 0; i < widgets; ++i) {
    float x = float(i % 20) * 62 + 10, y = float(i / 20) * 40 + 300;
    DrawCommand c;
    c.corners[0] = {x, y + 34};
    c.corners[1] = {x, y};
    c.corners[2] = {x + 58, y};
    c.corners[3] = {x + 58, y + 34};
    if (i % 4 == 3) {
      c.kind = DrawCommand::Kind::Text;
      c.text = "Item " + std::to_string(i);
      c.fontSize = 16;
      c.align = TextAlign::MiddleCenter;
    } else {
      c.color = Color(0.2f, 0.3f, 0.8f, 0.85f);
      if (i % 4 == 1) c.texture = icon;
    }
    dl.commands.push_back(std::move(c));
  }
}

// Runs engine frames in a window of the given size over a scene the assembly builds.
template <class Assemble>
void RunWindowFrames(benchmark::State& state, int width, int height, Assemble assemble, int widgets) {
  Log::SetConsole(false);
  Engine engine;
  RegisterRenderComponents();
  SdlOptions options;
  options.width = width;
  options.height = height;
  options.audio = false;
  auto backend = SdlBackend::Create(options);
  if (!backend) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  SdlBackend* window = backend.get();
  engine.SetBackend(std::move(backend));
  Application::SetTargetFrameRate(-1);  // measure drawing, not the frame cap
  SceneManager::Register("RenderBench", 990, assemble);
  SceneManager::LoadScene("RenderBench");
  engine.OnBeforeDraw([widgets] { AddWidgets(widgets); });
  for (int i = 0; i < 10; ++i) engine.Frame(1.0 / 60.0);  // uploads, batches and driver warm-up
  for (auto _ : state) engine.Frame(1.0 / 60.0);
  state.counters["pixels"] = double(window->drawableWidth() * window->drawableHeight());
  state.counters["draws"] = double(window->lastDrawStats().drawCalls);
  state.counters["triangles"] = double(window->lastDrawStats().triangles);
  auto& rs = RenderSystem::Of(engine.activeScene());
  state.counters["static"] = double(rs.staticCount());
  state.counters["chunks"] = double(rs.chunkCount());
}

void BM_RenderFrame(benchmark::State& state) {
  const int primitives = int(state.range(0)), widgets = int(state.range(1));
  RunWindowFrames(state, int(state.range(2)), int(state.range(3)), [primitives](Scene& s) { AssembleProps(s, primitives); },
                  widgets);
}
BENCHMARK(BM_RenderFrame)->Name("render_frame")->Args({500, 200, 1280, 720})->Args({500, 200, 1920, 1080})
    ->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_RenderFrame)->Name("render_scene_only")->Args({500, 0, 1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_RenderFrame)->Name("render_ui_only")->Args({0, 200, 1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_RenderFrame)->Name("render_empty")->Args({0, 0, 1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_StaticCity(benchmark::State& state) {
  const int objects = int(state.range(0));
  RunWindowFrames(state, 1280, 720, [objects](Scene& s) { bench::BuildStaticCity(s, objects); }, 0);
}
BENCHMARK(BM_StaticCity)->Name("render_static_city")->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

double Ms(const bench::Results& r, const std::string& prefix) {
  for (const auto& [name, res] : r)
    if (name.rfind(prefix, 0) == 0) return res.realNsPerIter / 1e6;
  return std::numeric_limits<double>::quiet_NaN();  // skipped: no display
}

const bool kFigures = [] {
  bench::Figure("render.frame_ms", "ms", "at most 10", [](const bench::Results& r) { return Ms(r, "render_frame/500/200/1280/720/"); });
  bench::Figure("render.frame_1080_ms", "ms", "at most 16.6",
                [](const bench::Results& r) { return Ms(r, "render_frame/500/200/1920/1080/"); });
  bench::Figure("render.static_city_ms", "ms", "at most 16.6", [](const bench::Results& r) { return Ms(r, "render_static_city/100000/"); });
  return true;
}();

}  // namespace

DRIVE_BENCH_MAIN()
