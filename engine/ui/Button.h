#pragma once
// A push button: a click (press and release on it) while active and interactable raises onClick.
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler {
 public:
  ButtonClickedEvent onClick;

  // What a click does: raises onClick unless the button is inactive or not interactable.
  void Press();
  void OnPointerClick(PointerEventData& e) override;
  static void Describe(Fields<Button>& f);
};

}  // namespace engine
