/*
 * Keeps one flag and pushes it to the check mark's alpha and the knob's side, at awake, on a
 * change and again every late frame.
 */
#include "engine/ui/Toggle.h"

#include <cmath>

namespace engine {

void Toggle::Describe(Fields<Toggle>& f) {
  DescribeSelectable(f);
  f.Field("isOn", &Toggle::isOn_)
      .Field("graphic", &Toggle::graphic)
      .Field("knob", &Toggle::knob)
      .Field("onValueChanged", &Toggle::onValueChanged)
      .Operation("SetIsOn", &Toggle::SetIsOn);
}

void Toggle::SetIsOn(bool on) {
  if (isOn_ == on) return;
  isOn_ = on;
  // isOn_ and the visuals are set before listeners run, so a listener that sets the same value
  // again returns at the check above.
  UpdateGraphic();
  onValueChanged.Invoke(on);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
  isOn_ = on;
  UpdateGraphic();
}

void Toggle::UpdateGraphic() {
  if (Graphic* g = graphic.Get()) g->crossFadeAlpha = isOn_ ? 1.0f : 0.0f;
  if (RectTransform* k = knob.Get()) {
    // Keeps the distance and picks the sign: a knob at 12 or -12 goes to 12 while on, -12 while
    // off.
    const float x = std::abs(k->anchoredPosition.x) * (isOn_ ? 1.0f : -1.0f);
    if (k->anchoredPosition.x != x) k->anchoredPosition.x = x;  // unchanged rects keep their layout
  }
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
