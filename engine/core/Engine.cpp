#include "engine/core/Engine.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFlow.h"
#include "engine/core/Scheduler.h"

namespace engine {
namespace {
Engine* g_engine = nullptr;
}

Engine::Engine() : scheduler_(std::make_unique<Scheduler>()) {
  if (g_engine) {
    std::fprintf(stderr, "engine: a second engine was created while one exists\n");
    std::abort();
  }
  g_engine = this;
  scenes_ = std::make_unique<SceneFlow>(*this);
}

Engine::~Engine() {
  scenes_.reset();  // scenes first: their components may still reach the engine
  scheduler_->Clear();
  services_.Clear();  // after the scenes, whose teardown may still use them
  prefs_.reset();     // after the last OnDestroy and service: saves what is left, stops the writer
  g_engine = nullptr;
}

Engine& Engine::Get() {
  if (!g_engine) {
    std::fprintf(stderr, "engine: used before an engine was created\n");
    std::abort();
  }
  return *g_engine;
}
Engine* Engine::TryGet() { return g_engine; }

void Engine::SetBackend(std::unique_ptr<Backend> b) {
  backend_ = std::move(b);
  app_.headless = backend_ ? backend_->headless() : true;
  if (app_.headless) wallClock_.StartAt(WallClock::TimePoint(std::chrono::seconds(WallClock::kHeadlessStartUnix)));
  app_.recordUrlsOnly = app_.headless;
  if (backend_) clock_.realTime = backend_->RealSeconds();
}

Scene& Engine::activeScene() { return scenes_->active(); }

void Engine::RequireBootTime(const std::string& what) const {
  if (clock_.frameCount > 0) throw RegistrationError(what + ": registered after play started; register everything before the first frame");
}

void Engine::LogFailure(const char* what, const Component* c) {
  std::string why;
  try {
    throw;
  } catch (const std::exception& e) {
    why = e.what();
  } catch (...) {
    why = "an exception of an unknown type";
  }
  std::string who = c ? " of " + c->TypeName() + " on '" + c->object().name() + "'" : "";
  Log::Error(std::string(what) + who + " failed: " + why);
}

namespace {
template <int List>
void Call(Component* c) {
  if constexpr (List == kPhysicsStepList) c->OnPhysicsStep();
  if constexpr (List == kFrameList) c->OnFrame();
  if constexpr (List == kLateFrameList) c->OnLateFrame();
  if constexpr (List == kGuiList) c->OnGui();
}
constexpr const char* kCallNames[] = {"OnPhysicsStep", "OnFrame", "OnLateFrame", "OnGui"};
constexpr uint8_t kCallBits[] = {kCallsPhysicsStep, kCallsFrame, kCallsLateFrame, kCallsGui};
// How far ahead a pass fetches components: a frame that finds its caches cold waits about as
// long for one component's line as it takes to call a dozen warm ones.
constexpr size_t kPrefetchAhead = 16;

// Start calls for components that the current pass does not call: those not yet started
// among the scene's start list, with creation order in [from, below).
void StartsBetween(std::vector<Component*>& starts, uint64_t& from, uint64_t below, uint8_t passBit) {
  while (from < below) {
    auto it = std::lower_bound(starts.begin(), starts.end(), from,
                               [](const Component* c, uint64_t o) { return c->order() < o; });
    if (it == starts.end() || (*it)->order() >= below) break;
    Component* s = *it;
    from = s->order() + 1;
    if (!(s->callbacks() & passBit) && !s->started() && s->isActiveAndEnabled()) s->RunStart();
  }
  from = std::max(from, below);
}
}  // namespace

template <int List>
void Engine::CallPass() {
  Scene& scene = activeScene();
  std::vector<Component*>& items = scene.calls(List).items;
  std::vector<Component*>& starts = scene.calls(kStartList).items;
  // Components that join the scene during the pass are called from the next pass on. Calls
  // may wake components, which enter the lists at their place in creation order: those behind
  // the pass's position wait for the next pass, those ahead of it are called in this one.
  const uint64_t limit = scene.nextComponentOrder();
  uint64_t startsFrom = 0;
  size_t i = 0;
  while (i < items.size()) {
    Component* c = items[i];
    // The components lie in pool order, mostly ascending: fetching ahead hides the wait.
    if (i + kPrefetchAhead < items.size()) __builtin_prefetch(items[i + kPrefetchAhead]);
    const uint64_t order = c->order();
    if (order >= limit) break;
    if (!starts.empty()) StartsBetween(starts, startsFrom, order, kCallBits[List]);
    assert(c->isActiveAndEnabled() == (c->IsAlive() && c->enabled() && c->object().activeInHierarchy()));
    if (c->isActiveAndEnabled()) {
      if (!c->started()) c->RunStart();
      if (c->isActiveAndEnabled()) Guard(kCallNames[List], c, [c] { Call<List>(c); });
    }
    // Entries added before c during its calls have moved it along.
    if (i < items.size() && items[i] == c)
      ++i;
    else
      i = size_t(std::upper_bound(items.begin(), items.end(), order,
                                  [](uint64_t o, const Component* x) { return o < x->order(); }) -
                 items.begin());
  }
  if (!starts.empty()) {
    StartsBetween(starts, startsFrom, limit, kCallBits[List]);
    std::erase_if(starts, [](const Component* c) { return c->started() || !c->IsAlive(); });
  }
}

void Engine::PhysicsSteps() {
  clock_.physicsAccumulator += clock_.deltaTime;
  int steps = 0;
  float savedDelta = clock_.deltaTime;
  while (clock_.physicsAccumulator + 1e-9 >= clock_.fixedDeltaTime && clock_.timeScale > 0) {
    if (steps == clock_.maxPhysicsStepsPerFrame) {
      clock_.physicsAccumulator = 0;  // drop the debt rather than spiral
      break;
    }
    clock_.physicsAccumulator -= clock_.fixedDeltaTime;
    clock_.fixedTime += clock_.fixedDeltaTime;
    clock_.inPhysicsStep = true;
    clock_.deltaTime = clock_.fixedDeltaTime;
    CallPass<kPhysicsStepList>();
    Scene& scene = activeScene();
    for (size_t i = 0; i < scene.systems().size(); ++i) {
      SceneSystem* s = scene.systems()[i].get();
      Guard("physics step", nullptr, [&] { s->PhysicsStep(clock_.fixedDeltaTime); });
    }
    clock_.inPhysicsStep = false;
    clock_.deltaTime = savedDelta;
    ++steps;
  }
}

std::vector<GuiEvent> Engine::FrameGuiEvents() const { return frameGuiEvents_; }

void Engine::GuiPasses() {
  frameGuiEvents_.clear();
  frameGuiEvents_.push_back({GuiEventType::Layout, {input_.mousePosition.x, float(Screen::height()) - input_.mousePosition.y}, 0});
  for (auto& e : pendingGuiEvents_) {
    frameGuiEvents_.push_back({GuiEventType::Layout, e.mousePosition, 0});
    frameGuiEvents_.push_back(e);
  }
  pendingGuiEvents_.clear();
  frameGuiEvents_.push_back({GuiEventType::Repaint, {input_.mousePosition.x, float(Screen::height()) - input_.mousePosition.y}, 0});
  inGuiPass_ = true;
  for (const auto& e : frameGuiEvents_) {
    guiEvent_ = e;
    CallPass<kGuiList>();
  }
  inGuiPass_ = false;
}

void Engine::Frame(double dt) {
  inFrame_ = true;
  // 1. input; pointer edges become GUI events
  input_.BeginFrame();
  if (backend_) backend_->PollInput(*this);
  Vec2 guiPos{input_.mousePosition.x, float(Screen::height()) - input_.mousePosition.y};
  for (int b = 0; b < 3; ++b) {
    if (input_.mouseDown[b]) QueueGuiEvent({GuiEventType::MouseDown, guiPos, b});
  }
  if (input_.mouseHeld[0] && !input_.mouseDown[0] && (input_.mouseDelta.x != 0 || input_.mouseDelta.y != 0))
    QueueGuiEvent({GuiEventType::MouseDrag, guiPos, 0});
  for (int b = 0; b < 3; ++b)
    if (input_.mouseUp[b]) QueueGuiEvent({GuiEventType::MouseUp, guiPos, b});

  clock_.unscaledDeltaTime = float(dt);
  clock_.frameSeconds = dt;
  // A paused game (the window lost focus) stands still as at time scale 0; the scale itself is
  // the game's and stays as it was.
  clock_.deltaTime = app_.paused ? 0.0f : float(dt) * clock_.timeScale;
  clock_.unscaledTime += dt;
  clock_.time += clock_.deltaTime;
  clock_.realTime = backend_ ? backend_->RealSeconds() : clock_.realTime + dt;
  ++clock_.frameCount;

  Scene* scene = &activeScene();
  for (size_t i = 0; i < scene->systems().size(); ++i) {
    SceneSystem* s = scene->systems()[i].get();
    Guard("early frame", nullptr, [&] { s->EarlyFrame(); });
  }
  // 2. physics
  PhysicsSteps();
  // 3. frame calls
  CallPass<kFrameList>();
  // 4. sequences and delayed calls
  scheduler_->Tick(clock_);
  // 5. late frame
  CallPass<kLateFrameList>();
  scene = &activeScene();
  for (size_t i = 0; i < scene->systems().size(); ++i) {
    SceneSystem* s = scene->systems()[i].get();
    Guard("late frame", nullptr, [&] { s->LateFrame(); });
  }
  // 6. GUI passes
  GuiPasses();
  // 7. drawing
  for (auto& fn : beforeDraw_) Guard("before draw", nullptr, fn);
  if (backend_) backend_->Present(*this);
  // 8. deferred destruction, commit, scene switch
  activeScene().PurgeDestroyed();
  if (prefs_) prefs_->Commit();
  for (auto& fn : frameEnd_) Guard("frame end", nullptr, fn);
  inFrame_ = false;
  scenes_->EndOfFrame();
}

// ---- facades -------------------------------------------------------------------------------

float Time::deltaTime() { return Engine::Get().clock().deltaTime; }
float Time::unscaledDeltaTime() { return Engine::Get().clock().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return Engine::Get().clock().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float s) {
  if (s > 0) Engine::Get().clock().fixedDeltaTime = s;
}
double Time::time() { return Engine::Get().clock().time; }
double Time::unscaledTime() { return Engine::Get().clock().unscaledTime; }
double Time::realtimeSinceStartup() { return Engine::Get().clock().realTime; }
uint64_t Time::frameCount() {
  auto* e = Engine::TryGet();
  return e ? e->clock().frameCount : 0;
}
float Time::timeScale() { return Engine::Get().clock().timeScale; }
void Time::SetTimeScale(float s) { Engine::Get().clock().timeScale = s < 0 ? 0 : s; }
bool Time::inPhysicsStep() { return Engine::Get().clock().inPhysicsStep; }

}  // namespace engine
