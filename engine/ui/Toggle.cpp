#include "engine/ui/Toggle.h"

namespace engine {

void Toggle::Describe(Fields<Toggle>& f) {
  DescribeSelectable(f);
  f.Field("isOn", &Toggle::isOn_)
      .Field("graphic", &Toggle::graphic)
      .Field("onValueChanged", &Toggle::onValueChanged)
      .Operation("SetIsOn", &Toggle::SetIsOn);
}

void Toggle::SetIsOn(bool on) {
  if (isOn_ == on) return;
  isOn_ = on;
  UpdateGraphic();
  onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  UpdateGraphic();
}

void Toggle::UpdateGraphic() {
  if (Graphic* g = graphic.Get()) g->crossFadeAlpha = isOn_ ? 1.0f : 0.0f;
}

void Toggle::OnAwake() {
  Selectable::OnAwake();
  UpdateGraphic();
}

void Toggle::OnLateFrame() {
  Selectable::OnLateFrame();
  UpdateGraphic();
}

void Toggle::OnPointerClick(PointerEventData&) {
  if (!IsActive() || !IsInteractable()) return;
  SetIsOn(!isOn_);
}

}  // namespace engine
