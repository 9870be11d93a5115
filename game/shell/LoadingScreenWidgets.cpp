#include "game/shell/LoadingScreenWidgets.h"

#include "engine/core/Input.h"
#include "platform/loading/LoadingScreenService.h"

namespace game {

void PressAnyKeyToContinue::Describe(engine::Fields<PressAnyKeyToContinue>& f) {
  f.Field("sceneIsReady", &PressAnyKeyToContinue::sceneIsReady)
      .ReadOnly("text", [](const PressAnyKeyToContinue& c) { return c.text; });
}

void PressAnyKeyToContinue::OnStart() {
  text = GetComponent<engine::Text>();
  // The label shares this object, so it is hidden by switching the label off, not the object.
  if (text) text->SetEnabled(false);
  auto& service = platform::LoadingScreenService::Instance();
  service.waitingForActivation.Subscribe(*this, [this] { ShowReady(); });
  // A screen opened after its target became ready has missed the event.
  if (service.isWaitingForActivation()) ShowReady();
}

void PressAnyKeyToContinue::ShowReady() {
  if (text) text->SetEnabled(true);
  sceneIsReady = true;
}

void PressAnyKeyToContinue::OnFrame() {
  if (sceneIsReady && engine::Input::anyKeyDown()) platform::LoadingScreenService::Instance().Activate();
}

void ProgressBar::Describe(engine::Fields<ProgressBar>& f) {
  f.ReadOnly("slider", [](const ProgressBar& c) { return c.slider; });
}

void ProgressBar::OnStart() { slider = GetComponent<engine::Slider>(); }

void ProgressBar::OnFrame() {
  if (slider) slider->SetValue(float(platform::LoadingScreenService::Instance().Progress()));
}

}  // namespace game
