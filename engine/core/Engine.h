#pragma once
// The engine instance: clocks, input, scenes, scheduler and the frame.
//
// One frame, in order:
//  1. input (the backend fills the input state)
//  2. physics steps owed by the scaled clock: OnPhysicsStep of every component, then each
//     scene system's PhysicsStep (the physics world steps and dispatches contacts)
//  3. OnFrame of every enabled component (new ones get OnStart first)
//  4. timed sequences and delayed calls that are due
//  5. OnLateFrame, then scene systems' LateFrame
//  6. GUI passes, one per GUI event of the frame
//  7. drawing (sdl) or recording (headless)
//  8. deferred destruction, the preference commit, and a pending scene switch
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/GuiPass.h"
#include "engine/core/Input.h"
#include "engine/core/Preferences.h"
#include "engine/core/Services.h"
#include "engine/core/Time.h"
#include "engine/core/WallClock.h"

namespace engine {

class Engine;
class Component;
class Scene;
class Scheduler;
class SceneFlow;

class Backend {
 public:
  virtual ~Backend() = default;
  virtual void PollInput(Engine&) {}   // step 1
  virtual void Present(Engine&) {}     // step 7
  virtual double RealSeconds() = 0;    // wall clock since start (simulated when headless)
  virtual bool headless() const = 0;
  // A backend that wraps another (recording, replay) hands out the one it wraps.
  virtual Backend* wrapped() { return nullptr; }
};

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  static Engine& Get();       // aborts when no engine exists
  static Engine* TryGet();

  void SetBackend(std::unique_ptr<Backend> b);
  // Hands the backend back (to wrap it, as recording and replay do); the engine has none after.
  std::unique_ptr<Backend> ReleaseBackend() { return std::move(backend_); }
  Backend* backend() const { return backend_.get(); }
  // The engine owns its preference store: it outlives every scene, so an OnDestroy during
  // teardown may still write, and it is saved and closed after the last one.
  void SetPreferences(std::unique_ptr<Preferences> p) { prefs_ = std::move(p); }
  Preferences* preferences() const { return prefs_.get(); }

  // Runs one frame that lasted dt seconds of unscaled time.
  void Frame(double dt);
  bool inFrame() const { return inFrame_; }

  Clock& clock() { return clock_; }
  WallClock& wallClock() { return wallClock_; }
  InputState& input() { return input_; }
  AppState& app() { return app_; }
  Scheduler& scheduler() { return *scheduler_; }
  SceneFlow& scenes() { return *scenes_; }
  Scene& activeScene();

  // GUI pass state.
  const GuiEvent& guiEvent() const { return guiEvent_; }
  bool inGuiPass() const { return inGuiPass_; }
  std::vector<GuiEvent> FrameGuiEvents() const;
  void QueueGuiEvent(const GuiEvent& e) { pendingGuiEvents_.push_back(e); }

  // Hooks other layers add: called at the given point of every frame.
  void OnBeforeDraw(std::function<void()> fn) { beforeDraw_.push_back(std::move(fn)); }
  void OnFrameEnd(std::function<void()> fn) { frameEnd_.push_back(std::move(fn)); }

  // Calls fn; an exception it throws is logged as an error ("<what> of <type> on '<object>'
  // failed: <reason>", without the component part when c is null) and goes no further. The one
  // place where the engine catches what a component throws.
  template <class F>
  static void Guard(const char* what, const Component* c, F&& fn) {
    try {
      fn();
    } catch (...) {
      LogFailure(what, c);
    }
  }

  // ---- services (engine/core/Services.h): owned by this engine, destroyed with it ----------
  // The engine's T, made on first use (from the engine when T is constructible from Engine&).
  template <class T>
  T& Service();
  // The engine's T when one was made, else null; never makes one.
  template <class T>
  T* FindService() const { return services_.Find<T>(); }
  // Installs a service made elsewhere; a second one of the same type is an error.
  template <class T>
  T& AddService(std::unique_ptr<T> s) { return services_.Add(std::move(s)); }
  // Catalogues filled at boot (component types, scenes, templates, asset loaders) close when
  // play starts, at the first frame: a registration after that throws RegistrationError.
  void RequireBootTime(const std::string& what) const;

 private:
  static void LogFailure(const char* what, const Component* c);  // inside a catch block
  void PhysicsSteps();
  template <int List>
  void CallPass();  // one pass over the active scene's call list (engine/core/Scene.h)
  void GuiPasses();

  Clock clock_;
  WallClock wallClock_;
  InputState input_;
  AppState app_;
  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<SceneFlow> scenes_;
  std::unique_ptr<Backend> backend_;
  std::unique_ptr<Preferences> prefs_;
  bool inFrame_ = false;
  GuiEvent guiEvent_;
  bool inGuiPass_ = false;
  std::vector<GuiEvent> pendingGuiEvents_;
  std::vector<GuiEvent> frameGuiEvents_;
  std::vector<std::function<void()>> beforeDraw_, frameEnd_;
  Services services_;
};

template <class T>
T& Engine::Service() {
  if (T* s = services_.Find<T>()) return *s;
  if constexpr (std::is_constructible_v<T, Engine&>)
    return services_.Add(std::make_unique<T>(*this));
  else
    return services_.Add(std::make_unique<T>());
}

}  // namespace engine
