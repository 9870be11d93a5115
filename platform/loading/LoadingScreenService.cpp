#include "platform/loading/LoadingScreenService.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace platform {
namespace {
// The engine holds a load whose activation is not allowed at this progress.
constexpr float kReadyProgress = 0.9f;
}  // namespace

LoadingScreenService& LoadingScreenService::Instance() { return engine::Engine::Get().Service<LoadingScreenService>(); }

// The hook goes with the engine, as the service does, and no frame runs once it is gone.
LoadingScreenService::LoadingScreenService(engine::Engine& e) { e.OnFrameEnd([this] { Pump(); }); }

void LoadingScreenService::Load(const std::string& targetScene, bool waitForActivation,
                                const std::string& loadingScreenScene) {
  if (operation_ && !operation_->isDone()) operation_->Abandon();
  operation_.reset();
  target_ = targetScene;
  waitForActivation_ = waitForActivation;
  ready_ = false;

  engine::SceneManager::LoadScene(loadingScreenScene);
  operation_ = engine::SceneManager::LoadSceneAsync(targetScene);
  // Held even without the wait flag: the service releases it once it is ready, so the loading
  // screen always gets its frames on screen first.
  operation_->allowSceneActivation = false;
}

void LoadingScreenService::Activate() {
  if (!operation_ || operation_->isDone()) return;
  if (!waitForActivation_ || !ready_) return;
  operation_->allowSceneActivation = true;
}

void LoadingScreenService::Pump() {
  if (!operation_ || operation_->isDone() || ready_) return;
  if (operation_->progress() + 1e-6f < kReadyProgress) return;
  ready_ = true;
  if (!waitForActivation_)
    operation_->allowSceneActivation = true;
  else
    waitingForActivation.Raise();
}

int LoadingScreenService::Progress() const {
  if (!operation_) return 0;
  if (operation_->isDone()) return 100;
  float fraction = std::clamp(operation_->progress() / kReadyProgress, 0.0f, 1.0f);
  return static_cast<int>(std::lround(fraction * 100.0f));
}

bool LoadingScreenService::loading() const { return operation_ && !operation_->isDone(); }

bool LoadingScreenService::isWaitingForActivation() const {
  return loading() && waitForActivation_ && ready_ && !operation_->allowSceneActivation;
}

}  // namespace platform
