#pragma once
// An on/off switch: a click flips isOn; the check-mark graphic shows while it is on.
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  Ref<Graphic> graphic;  // the check mark (a switch: its "on" fill), shown while on
  // A switch's knob, drawn in both states: it sits at +|x| of its anchored position while on,
  // at -|x| while off.
  Ref<RectTransform> knob;
  ToggleEvent onValueChanged;

  bool isOn() const { return isOn_; }
  // Raises onValueChanged when the value changes.
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

  void OnAwake() override;
  void OnLateFrame() override;
  void OnPointerClick(PointerEventData& e) override;
  static void Describe(Fields<Toggle>& f);

 private:
  void UpdateGraphic();
  bool isOn_ = true;
};

}  // namespace engine
