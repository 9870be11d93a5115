/*
 * Application keeps no state of its own: its calls read or change the AppState inside the current
 * engine, reached through A(), which aborts when no engine exists. The Screen getters instead fall
 * back to a default AppState. Quit merely sets a flag and ends nothing itself. FocusChanged makes
 * its changes through SetPaused, so a pause from focus loss sends the same notices as a requested
 * one.
 */
#include "engine/core/Application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <thread>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

extern char** environ;

namespace engine {
namespace {
AppState& A() { return Engine::Get().app(); }
}  // namespace

void Application::Quit() { A().quitRequested = true; }
bool Application::quitRequested() { return A().quitRequested; }

void Application::OpenURL(const std::string& url) {
  A().openedUrls.push_back(url);
  Log::Info("Open URL: " + url);
  // The URL is already in openedUrls by now, so a recording run keeps its entry without starting a
  // process.
  if (A().recordUrlsOnly) return;
  // The URL is one argument of xdg-open, never shell text.
  pid_t pid;
  std::string prog = "xdg-open";
  char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    Log::Error("Could not start xdg-open for " + url);
    return;
  }
  // Reaped on a side thread so the frame never waits for the browser.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
}
const std::vector<std::string>& Application::openedUrls() { return A().openedUrls; }

int Application::qualityLevel() { return A().qualityLevel; }
int Application::qualityLevelCount() { return int(A().qualityNames.size()); }
const std::vector<std::string>& Application::qualityNames() { return A().qualityNames; }
// With the six default names the range is 0 to 5: asking for 9 stores 5, and increasing from 5
// stays at 5.
void Application::SetQualityLevel(int level) { A().qualityLevel = std::clamp(level, 0, qualityLevelCount() - 1); }
void Application::IncreaseQualityLevel() { SetQualityLevel(qualityLevel() + 1); }
void Application::DecreaseQualityLevel() { SetQualityLevel(qualityLevel() - 1); }

int Application::targetFrameRate() { return A().targetFrameRate; }
void Application::SetTargetFrameRate(int fps) { A().targetFrameRate = fps <= 0 ? -1 : fps; }

bool Application::isHeadless() { return A().headless; }
bool Application::isPaused() { return A().paused; }

void Application::SetPaused(bool paused) {
  if (A().paused == paused) return;
  A().paused = paused;
  A().pausedByFocus = false;
  A().pauseChanged.Raise(paused);
  Scene& scene = Engine::Get().activeScene();
  auto list = scene.components();
  // The check comes right before each call, so a component that an earlier handler disabled is
  // skipped.
  for (Component* c : list)
    if (c->isActiveAndEnabled()) Engine::Guard("OnApplicationPause", c, [&] { c->OnApplicationPause(paused); });
}

void Application::FocusChanged(bool focused) {
  AppState& a = A();
  if (!focused && a.pauseOnFocusLoss && !a.paused) {
    Log::Info("Window lost focus: paused");
    SetPaused(true);
    // Must follow SetPaused, which clears this flag; set earlier, it would be lost and regaining
    // focus would not resume the game.
    a.pausedByFocus = true;
  } else if (focused && a.paused && a.pausedByFocus) {
    Log::Info("Window has focus again: resumed");
    SetPaused(false);
  }
}
void Application::SetPauseOnFocusLoss(bool on) { A().pauseOnFocusLoss = on; }
bool Application::pauseOnFocusLoss() { return A().pauseOnFocusLoss; }
Event<bool>& Application::pauseChanged() { return A().pauseChanged; }

int Screen::width() {
  Engine* e = Engine::TryGet();
  return e ? e->app().screenWidth : AppState{}.screenWidth;
}
int Screen::height() {
  Engine* e = Engine::TryGet();
  return e ? e->app().screenHeight : AppState{}.screenHeight;
}
void Screen::SetSize(int w, int h) {
  A().screenWidth = std::max(1, w);
  A().screenHeight = std::max(1, h);
}

}  // namespace engine
