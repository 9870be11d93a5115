/*
 * Opens and closes the garage's screens, panels and dialogs by switching objects on and off; their
 * active flags are the record of what is open. Most dialogs have a single toggle that serves for
 * both opening and closing, and Back relies on this: it tests the flags in a fixed order and
 * closes the first thing it finds. Panels share TogglePanel, which also handles the tab highlights
 * and the car arrows. The player's name comes from the profile, or is suggested at random until
 * one is stored. The steering selection at the end shows and changes the control scheme.
 */
#include "game/garage/UIController.h"

#include <random>

#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/core/InputMap.h"
#include "engine/core/Log.h"
#include "engine/core/RunRandom.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextMetrics.h"
#include "game/garage/CameraRotate.h"
#include "game/garage/GarageController.h"
#include "game/garage/WheelsShop.h"
#include "game/shell/ProfileKeys.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/Settings.h"
#include "platform/vehicle/VehicleSettings.h"
#include "platform/web/WebServices.h"

namespace game {

using engine::Ref;

namespace {
// An empty reference is passed over, so a scene may leave some of these objects unset.
void SetActive(const Ref<engine::Object>& o, bool on) {
  if (o) o->SetActive(on);
}
// Flips the object's own flag, whereas Open below asks whether it is active in the whole
// hierarchy; a dialog under a hidden parent therefore counts as closed for Back.
void Toggle(const Ref<engine::Object>& o) {
  if (o) o->SetActive(!o->activeSelf());
}
}  // namespace

void UIController::Describe(engine::Fields<UIController>& f) {
  using U = UIController;
  f.Field("m_ExitNotification", &U::m_ExitNotification)
      .Field("m_Rims", &U::m_Rims)
      .Field("m_Engine", &U::m_Engine)
      .Field("m_Color", &U::m_Color)
      .Field("m_RimsH", &U::m_RimsH)
      .Field("m_EngineH", &U::m_EngineH)
      .Field("m_ColorH", &U::m_ColorH)
      .Field("canvas", &U::canvas)
      .Field("garageController", &U::garageController)
      .Field("dailyBonus", &U::dailyBonus)
      .Field("noMoney", &U::noMoney)
      .Field("termAndGdprModal", &U::termAndGdprModal)
      .Field("theMoneyHolder", &U::theMoneyHolder)
      .Field("moneyButton", &U::moneyButton)
      .Field("settingsPanel", &U::settingsPanel)
      .Field("nameInput", &U::nameInput)
      .Field("playerNameText", &U::playerNameText)
      .Field("left_arrow", &U::left_arrow)
      .Field("right_arrow", &U::right_arrow)
      .Field("audioSource", &U::audioSource)
      .Field("move_camera_to_wheel", &U::move_camera_to_wheel)
      .Field("noMoneyText", &U::noMoneyText)
      .Field("nameHint", &U::nameHint)
      .Field("servicesNotice", &U::servicesNotice);
  f.Operation("ShowExitNotification", &U::ShowExitNotification)
      .Operation("HidePanels", &U::HidePanels)
      .Operation("ShowRims", &U::ShowRims)
      .Operation("ShowEngine", &U::ShowEngine)
      .Operation("ShowPaint", &U::ShowPaint)
      .Operation("CarArrows", &U::CarArrows)
      .Operation("ShowCanvas", &U::ShowCanvas)
      .Operation("ShowLeaderboards", &U::ShowLeaderboards)
      .Operation("ToggleMusic", &U::ToggleMusic)
      .Operation("ShowDaily", &U::ShowDaily)
      .Operation("ShowNoMoney", &U::ShowNoMoney)
      .Operation("ShowTos", &U::ShowTos)
      .Operation("ShowHideSettings", &U::ShowHideSettings)
      .Operation("ToggleAdsChanged", &U::ToggleAdsChanged)
      .Operation("ExitGame", &U::ExitGame)
      .Operation("OpenUrl", &U::OpenUrl)
      .Operation("AgreeTos", &U::AgreeTos)
      .Operation("OpenAchievements", &U::OpenAchievements)
      .Operation("Back", &U::Back);
}

void UIController::OnStart() {
  // The check keeps the listener to one, even if this runs again. It captures a Ref and tests it,
  // so a text change that comes after the controller is gone does nothing.
  if (nameInput && !nameListener_) {
    Ref<UIController> self(this);
    nameListener_ = nameInput->onValueChanged.AddListener([self](const std::string& name) {
      if (self) self->NameChanged(name);
    });
  }
  // AgreeTos writes this key, so a player who has agreed before gets the stored name and no new
  // suggestion.
  if (ProfileStore::Contains(keys::kPlayerName)) {
    if (playerNameText) playerNameText->text = ProfileStore::ReadText(keys::kPlayerName);
    return;
  }
  // Both ends are included, so the number has six digits in every case, from Player123456 to
  // Player999998.
  std::uniform_int_distribution<int> n(123456, 999998);
  if (nameInput) nameInput->SetText("Player" + std::to_string(n(engine::RunRandom::Current().generator())));
}

void UIController::ShowExitNotification() { Toggle(m_ExitNotification); }

void UIController::HidePanels() {
  for (auto* o : {&m_Rims, &m_Engine, &m_Color, &m_RimsH, &m_EngineH, &m_ColorH}) SetActive(*o, false);
}

// Flips one panel and returns true if it is now open. False means that it was closed, or that
// there is no such panel.
bool UIController::TogglePanel(const Ref<engine::Object>& p, const Ref<engine::Object>& highlight,
                               void (UIController::*beforeArrows)(bool opening)) {
  if (!p) return false;
  // Read before HidePanels, which would clear the flag of this panel too.
  const bool wasOpen = p->activeSelf();
  // Only opening closes the others, and it does so before this panel is switched on, since the
  // panel is itself in that list.
  if (!wasOpen) HidePanels();
  if (beforeArrows) (this->*beforeArrows)(!wasOpen);
  // The arrows are the reverse of the panel: hidden while it opens, back when it closes.
  CarArrows(wasOpen);
  p->SetActive(!wasOpen);
  SetActive(highlight, !wasOpen);
  return !wasOpen;
}

// The camera's orbit works only while the paint panel is not being opened; with no camera or no
// orbit component, nothing happens.
void UIController::StopOrbitWhilePainting(bool opening) {
  if (engine::Object* cam = engine::Find("Main Camera"))
    if (auto* orbit = cam->GetComponent<CameraRotate>()) orbit->working = !opening;
}

void UIController::ShowRims() {
  if (TogglePanel(m_Rims, m_RimsH, nullptr)) return;
  // Closed: whatever was only previewed comes off, the stored set goes back on.
  engine::Object* car = engine::FindWithTag("CarInstance");
  // With no car on show, or a car without this component, there are no wheels to put back.
  auto* fitter = car ? car->GetComponent<WheelsGarageController>() : nullptr;
  if (!fitter) return;
  fitter->ChangeWheels(ProfileStore::ReadInt(keys::SelectedWheels(fitter->GetCarId())));
}

void UIController::ShowEngine() {
  // The order of the condition matters: the panel is toggled in every case, and the stages are
  // filled in only if that opened it.
  if (TogglePanel(m_Engine, m_EngineH, nullptr) && garageController) garageController->SetStagesInfo();
}

void UIController::ShowPaint() { TogglePanel(m_Color, m_ColorH, &UIController::StopOrbitWhilePainting); }

void UIController::CarArrows(bool state) {
  SetActive(left_arrow, state);
  SetActive(right_arrow, state);
}

void UIController::ShowCanvas(int canvas_id) {
  // All canvases go off before the id is checked, so an unknown id leaves none of them on.
  for (auto& c : canvas) SetActive(c, false);
  // The money display and its button are hidden for canvas 2 alone.
  const bool withMoney = canvas_id != 2;
  SetActive(moneyButton, withMoney);
  SetActive(theMoneyHolder, withMoney);
  if (canvas_id < 0 || size_t(canvas_id) >= canvas.size()) {
    engine::Log::Error("ShowCanvas: no canvas " + std::to_string(canvas_id) + " of " + std::to_string(canvas.size()));
    return;
  }
  SetActive(canvas[size_t(canvas_id)], true);
}

void UIController::ToggleMusic(bool musicToggle) {
  // Off means volume zero; the source itself is not stopped.
  if (audioSource) audioSource->volume = musicToggle ? kMusicVolume : 0.0f;
}

void UIController::ShowDaily() { Toggle(dailyBonus); }
void UIController::ShowNoMoney() { Toggle(noMoney); }

void UIController::ShowNoMoneyFor(int64_t missing) {
  // The text is set before the notice is toggled, so it is right as soon as the notice appears.
  if (noMoneyText)
    noMoneyText->text = "You need " + std::to_string(missing) +
                        " more coins.\nClaim the daily bonus, collect coins and win events in the city to earn more.";
  ShowNoMoney();
}

void UIController::NameChanged(const std::string& name) {
  if (!nameHint || !nameInput) return;
  const int limit = nameInput->characterLimit;
  // Counts code points, not bytes, so a letter that takes two bytes in UTF-8 counts once. With a
  // limit of 12, the twelfth character brings up the limit text; a limit of zero or less never
  // does.
  const bool full = limit > 0 && engine::CountCodePoints(name) >= size_t(limit);
  nameHint->text = full ? "A name holds at most " + std::to_string(limit) + " characters" : kNameHint;
}

void UIController::OnFrame() {
  if (engine::InputMap::Down(engine::Action::Back)) Back();
}

namespace {
// Runs a close button's bindings as its click would (they close the dialog and put the camera
// back); false when there is no such button.
bool Click(engine::Object* button) {
  auto* b = button ? button->GetComponent<engine::Button>() : nullptr;
  // A button that is present but hidden is treated like a missing one, so Back goes on to its next
  // choice.
  if (!b || !button->activeInHierarchy()) return false;
  b->Press();
  return true;
}
bool Open(const Ref<engine::Object>& o) { return o && o->activeInHierarchy(); }
}  // namespace

// One press closes at most one thing, because each branch that acts also returns.
void UIController::Back() {
  // What the platform shows on top of the scene first; then the garage's dialogs, top-most
  // first; then the open panel; then the screens, each back to the one before it; on the main
  // screen, the exit question (which Back answers "no" the next time).
  if (engine::Object* shown = engine::Find("AchievementsScreen"); shown && Click(shown->FindChild("Card/Close"))) return;
  // The click is part of the condition: a prompt whose button cannot be pressed does not use up
  // the Back press.
  if (engine::Object* shown = engine::Find("ReviewPrompt"); shown && Click(shown->FindChild("Card/Not now"))) return;
  if (Open(termAndGdprModal)) return;  // the terms are answered by agreeing, not dismissed
  // The notice is known to be open here, so the toggle can only close it. The same holds for the
  // next three.
  if (Open(noMoney)) return ShowNoMoney();
  if (Open(m_ExitNotification)) return ShowExitNotification();
  if (Open(settingsPanel)) return ShowHideSettings();
  if (Open(dailyBonus)) return ShowDaily();
  // A panel closes through its highlighted tab, whose bindings also turn the camera back.
  for (auto* h : {&m_RimsH, &m_EngineH, &m_ColorH})
    if (Open(*h) && Click(h->Get())) return;
  // Counts down from the last canvas to 1: with three canvases it tests 2, then 1, and finding 2
  // open shows 1. Canvas 0 is left out because no screen comes before it.
  for (size_t i = canvas.size(); i-- > 1;)
    if (Open(canvas[i])) return ShowCanvas(int(i) - 1);
  ShowExitNotification();
}
void UIController::ShowTos() { Toggle(termAndGdprModal); }
void UIController::ShowHideSettings() { Toggle(settingsPanel); }
void UIController::ExitGame() { engine::Application::Quit(); }
void UIController::OpenUrl(std::string url) { engine::Application::OpenURL(url); }

void UIController::AgreeTos() {
  // Stored first and then read back, so the label shows what the profile holds. Without an input
  // field, an empty name is stored.
  ProfileStore::WriteText(keys::kPlayerName, nameInput ? nameInput->text() : std::string());
  if (playerNameText) playerNameText->text = ProfileStore::ReadText(keys::kPlayerName);
}

void UIController::OpenAchievements() {
  if (platform::WebSettings::Get().signedIn) {
    platform::Achievements::ShowAchievementsUI();
    return;
  }
  // Signed out the platform shows nothing: say why and where to sign in.
  if (servicesNotice) {
    servicesNotice->SetActive(false);  // shown again, it stays its full time
    servicesNotice->SetActive(true);
  }
}

// ---- SteeringSelection -----------------------------------------------------------------------

void SteeringSelection::Describe(engine::Fields<SteeringSelection>& f) {
  f.Field("a", &SteeringSelection::a)
      .Field("b", &SteeringSelection::b)
      .Field("c", &SteeringSelection::c)
      .Field("mb", &SteeringSelection::mb)
      .Operation("ChangeSteering", &SteeringSelection::ChangeSteering)
      .Operation("HighlightSelectedSteer", &SteeringSelection::HighlightSelectedSteer)
      .Operation("SetSteeringScheme", &SteeringSelection::SetSteeringScheme);
}

void SteeringSelection::OnStart() { HighlightSelectedSteer(); }
void SteeringSelection::ChangeSteering() { HighlightSelectedSteer(); }

void SteeringSelection::HighlightSelectedSteer() {
  // When mb is set it answers for the scheme; otherwise the platform's setting does.
  const int scheme = mb ? mb->controllerType() : platform::VehicleSettings::Get().controllerType;
  SetActive(a, scheme == 0);
  SetActive(b, scheme == 1);
  // Takes every value other than 0 and 1, so exactly one of the three calls passes true.
  SetActive(c, scheme != 0 && scheme != 1);
}

void SteeringSelection::SetSteeringScheme(int scheme) {
  // The platform setting judges the value first. A refused scheme reaches neither the player's
  // settings nor mb.
  if (!platform::VehicleSettings::Get().SetControllerType(scheme)) {
    engine::Log::Error("Unknown steering scheme " + std::to_string(scheme) + " (0 buttons, 1 tilt, 2 steering wheel)");
    return;
  }
  Settings::Get().Change([scheme](PlayerSettings& s) { s.steering = scheme; });  // kept for the next run
  if (mb) mb->SetControllerType(scheme);  // shows the new scheme at once
}

}  // namespace game
