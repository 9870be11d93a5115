/*
 * Opens a numbered panel when a player's car enters a trigger and freezes game time until it is
 * closed. Control passes from the trigger through TutorialMaster to TutorialUI, which stores the
 * step and shows its panel; the master then stops the clock. TutorialUiPopup ends the pause from
 * its button, so the time scale is the state that opening and closing share.
 */
#include "game/events/Tutorial.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "game/shell/ProfileKeys.h"
#include "game/shell/ProfileStore.h"
#include "game/world/LocalCar.h"

namespace game {

void TutorialUI::Describe(engine::Fields<TutorialUI>& f) {
  f.Field("background", &TutorialUI::background)
      .Field("tutorialStepsUIs", &TutorialUI::tutorialStepsUIs)
      .Field("tutorialStepNumber", &TutorialUI::tutorialStepNumber)
      .Operation("ShowTutorialStepNumber", &TutorialUI::ShowTutorialStepNumber);
}

// Restores only the number; no panel opens at start.
void TutorialUI::OnStart() { tutorialStepNumber = ProfileStore::ReadInt(keys::kTutorialStepNumber); }

void TutorialUI::ShowTutorialStepNumber(int32_t number) {
  tutorialStepNumber = number;
  ProfileStore::WriteInt(keys::kTutorialStepNumber, number);
  if (background) background->SetActive(true);
  // A step the route names but the designer never made is logged rather than indexed.
  if (number < 0 || size_t(number) >= tutorialStepsUIs.size() || !tutorialStepsUIs[size_t(number)]) {
    engine::Log::Error("Tutorial step " + std::to_string(number) + " has no panel on '" + object().name() + "'");
    return;
  }
  // Steps count from 0, so number 2 opens the third entry. Panels shown earlier are not hidden
  // here; a TutorialUiPopup hides its own object when closed.
  tutorialStepsUIs[size_t(number)]->SetActive(true);
}

void TutorialMaster::Describe(engine::Fields<TutorialMaster>& f) {
  f.Field("tutorialUI", &TutorialMaster::tutorialUI).Operation("OpenPopup", &TutorialMaster::OpenPopup);
}

void TutorialMaster::OpenPopup(int32_t uiId) {
  if (tutorialUI) tutorialUI->ShowTutorialStepNumber(uiId);
  // Stops scaled time for the whole game, until ClosePopup sets it back to 1.
  engine::Time::SetTimeScale(0);
}

void TutorialCheckpointTrigger::Describe(engine::Fields<TutorialCheckpointTrigger>& f) {
  f.Field("tutorialMaster", &TutorialCheckpointTrigger::tutorialMaster)
      .Field("actionType", &TutorialCheckpointTrigger::actionType)
      .Field("tutorialPopupNumber", &TutorialCheckpointTrigger::tutorialPopupNumber);
}

void TutorialCheckpointTrigger::OnTriggerEnter(engine::Collider& other) {
  // Validator, the default action, does nothing here; only a PopupOpener goes on to look for the
  // marker.
  if (other.object().tag() != "Player" || actionType != ActionType::PopupOpener) return;
  // Any player's car opens the step, a remote one too; traffic cars carry the "Player" collider
  // of the car builder but no player's marker, and must not stop the game as they pass.
  if (!CarMarkerAbove(other.object())) return;
  if (tutorialMaster) tutorialMaster->OpenPopup(tutorialPopupNumber);
}

void TutorialUiPopup::Describe(engine::Fields<TutorialUiPopup>& f) {
  f.Field("closePopupButton", &TutorialUiPopup::closePopupButton)
      .Field("background", &TutorialUiPopup::background)
      .Operation("ClosePopup", &TutorialUiPopup::ClosePopup);
}

void TutorialUiPopup::OnStart() {
  if (!closePopupButton) return;
  // The button may still hold the listener after this component is gone, so it captures a
  // reference that is tested on each click instead of a bare `this`.
  engine::Ref<TutorialUiPopup> self(this);
  closePopupButton->onClick.AddListener([self] {
    if (self) self->ClosePopup();
  });
}

void TutorialUiPopup::ClosePopup() {
  // Goes to 1 outright, not to the scale in force before the popup opened.
  engine::Time::SetTimeScale(1);
  object().SetActive(false);
  if (background) background->SetActive(false);
}

}  // namespace game
