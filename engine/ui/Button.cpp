/*
 * Gives pointer clicks and the reflected Press operation one guarded path that raises onClick
 * while the button accepts input.
 */
#include "engine/ui/Button.h"

namespace engine {

void Button::Describe(Fields<Button>& f) {
  DescribeSelectable(f);
  f.Field("onClick", &Button::onClick).Operation("Press", &Button::Press);
}

void Button::Press() {
  if (!IsActive() || !IsInteractable()) return;
  onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData&) { Press(); }

}  // namespace engine
