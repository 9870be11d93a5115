/*
 * Runs a scene load as a sequence whose activation is held back until the player taps. OnStart
 * binds the button before starting the sequence, which stores the operation in asyncOperation and
 * redraws the panel once a frame. NextScene releases the hold on that same operation, and the
 * sequence ends once it reports done.
 */
#include "game/shell/EntrySceneController.h"

#include "game/shell/PlainNumber.h"
#include "game/shell/ProfileKeys.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/SceneNames.h"

namespace game {

void LoadingCanvasController::Describe(engine::Fields<LoadingCanvasController>& f) {
  f.Field("loadingBar", &LoadingCanvasController::loadingBar).Field("loadingText", &LoadingCanvasController::loadingText);
}

void EntrySceneController::Describe(engine::Fields<EntrySceneController>& f) {
  f.Field("playButton", &EntrySceneController::playButton)
      .Field("loadingCanvas", &EntrySceneController::loadingCanvas)
      .ReadOnly("progress", [](const EntrySceneController& c) { return c.asyncOperation ? c.asyncOperation->progress() : 0.0f; })
      .Operation("SetButtonActions", &EntrySceneController::SetButtonActions)
      .Operation("PrepareProgress", &EntrySceneController::PrepareProgress)
      .Operation("NextScene", &EntrySceneController::NextScene);
}

void EntrySceneController::OnStart() {
  ProfileStore::WriteInt(keys::kTutorialEnded, 1);
  SetButtonActions();
  PrepareProgress();
}

void EntrySceneController::SetButtonActions() {
  // The listener holds a reference it can test, so a tap after the controller is gone does
  // nothing.
  engine::Ref<EntrySceneController> self(this);
  playButton->onClick.AddListener([self] {
    if (self) self->NextScene();
  });
}

void EntrySceneController::PrepareProgress() { StartSequence(LoadSceneAsync(scenes::kGarage)); }

engine::Sequence EntrySceneController::LoadSceneAsync(std::string sceneName) {
  // asyncOperation stays empty until the next frame, which is why NextScene and the progress
  // read-out test it.
  co_await engine::NextFrame();
  asyncOperation = engine::SceneManager::LoadSceneAsync(sceneName);
  asyncOperation->allowSceneActivation = false;
  loadingCanvas->object().SetActive(true);
  while (!asyncOperation->isDone()) {
    // Progress runs from 0 to 1 and the bar from 0 to 100: 0.5 sets the bar to 50 and the text to
    // "Loading : 50%".
    float percent = asyncOperation->progress() * 100.0f;
    loadingCanvas->loadingBar->SetValue(percent);
    loadingCanvas->loadingText->text = "Loading : " + PlainNumber(percent) + "%";
    // Must come after the percentage text, which the prompt overwrites. The branch repeats each
    // frame until the switch, with the same result.
    if (asyncOperation->progress() >= 0.9f) {
      loadingCanvas->loadingText->text = "press play to continue";
      loadingCanvas->loadingBar->object().SetActive(false);
      playButton->object().SetActive(true);
    }
    co_await engine::NextFrame();
  }
}

void EntrySceneController::NextScene() {
  if (asyncOperation) asyncOperation->allowSceneActivation = true;
}

}  // namespace game
