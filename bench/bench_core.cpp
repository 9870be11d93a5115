// Frame cost per component in a scene of a realistic mix: a moving main camera, a light, mesh
// renderers (some in view, some not), and behaviours of which most override only OnFrame, some
// only OnPhysicsStep and a few nothing at all. One iteration is one whole engine frame on the
// headless backend (input, physics steps owed, every pass, the render system's visibility
// check, the GUI passes, frame end); the figures divide it by the number of components.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench/figures.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"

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

// Out of every 100 components: 5 renderers, 15 fixed-step behaviours, 5 markers, the rest frame
// behaviours; the first three are the camera, its rig and the light.
void BuildMix(Scene& s, int components) {
  Object* cam = s.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<Camera>();
  cam->AddComponent<CameraRig>();
  Object* sun = s.CreateObject("Sun");
  sun->AddComponent<Light>();
  sun->transform().SetEulerAngles({50, -30, 0});
  for (int i = 3; i < components; ++i) {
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

void BM_MixedFrame(benchmark::State& state) {
  Log::SetConsole(false);
  const int components = int(state.range(0));
  Engine e;
  HeadlessRunner runner(e);
  BuildMix(e.activeScene(), components);
  runner.RunFrames(3);  // past the start calls and the first visibility changes
  for (auto _ : state) runner.RunFrames(1);
  state.counters["components"] = components;
}
BENCHMARK(BM_MixedFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

double PerComponentNs(const bench::Results& r, int components) {
  return bench::Get(r, "BM_MixedFrame/" + std::to_string(components) + "/min_time:1.000/real_time").realNsPerIter /
         components;
}

const bool figures = [] {
  bench::Figure("core.component_call_ns", "ns", "at most 10", [](const bench::Results& r) { return PerComponentNs(r, 10000); });
  bench::Figure("core.scale_ratio", "x", "at most 2",
                [](const bench::Results& r) { return PerComponentNs(r, 100000) / PerComponentNs(r, 1000); });
  return true;
}();

}  // namespace

DRIVE_BENCH_MAIN()
