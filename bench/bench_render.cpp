// Drawing speed in the window under software GL: a scene of 500 lit primitives and a UI of
// 200 draw commands (quads and labels), one full frame of the engine per iteration.
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>

#include "bench/figures.h"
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
#include "engine/render/Texture.h"
#include "engine/ui/DrawList.h"

using namespace engine;

namespace {

void AssembleCity(Scene& s, int primitives) {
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

void BM_RenderFrame(benchmark::State& state) {
  Log::SetConsole(false);
  Engine engine;
  RegisterRenderComponents();
  auto backend = SdlBackend::Create();
  if (!backend) {
    state.SkipWithError("no display: run under xvfb-run");
    return;
  }
  engine.SetBackend(std::move(backend));
  Application::SetTargetFrameRate(-1);  // measure drawing, not the frame cap
  const int primitives = int(state.range(0)), widgets = int(state.range(1));
  SceneManager::Register("RenderBench", 990, [primitives](Scene& s) { AssembleCity(s, primitives); });
  SceneManager::LoadScene("RenderBench");
  engine.OnBeforeDraw([widgets] { AddWidgets(widgets); });
  for (int i = 0; i < 10; ++i) engine.Frame(1.0 / 60.0);  // uploads and driver warm-up
  for (auto _ : state) engine.Frame(1.0 / 60.0);
  state.counters["draw_commands"] = double(FrameDrawList().commands.size());
}
// The goal case, then its two halves to tell where the time goes.
BENCHMARK(BM_RenderFrame)->Name("render_frame")->Args({500, 200})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_RenderFrame)->Name("render_scene_only")->Args({500, 0})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_RenderFrame)->Name("render_ui_only")->Args({0, 200})->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

const bool kFigures = [] {
  bench::Figure("render.frame_ms", "ms", "at most 16.6", [](const bench::Results& r) {
    for (const auto& [name, res] : r)
      if (name.rfind("render_frame/", 0) == 0) return res.realNsPerIter / 1e6;
    return std::numeric_limits<double>::quiet_NaN();  // skipped: no display
  });
  return true;
}();

}  // namespace

DRIVE_BENCH_MAIN()
