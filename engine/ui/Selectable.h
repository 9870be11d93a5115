#pragma once
// Base of the widgets that take input (buttons, toggles, sliders, input fields): the
// interactable flag, the state colours that tint the target graphic, and selection on press.
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

struct ColorBlock {
  Color normalColor = Color::White();
  Color highlightedColor{245 / 255.0f, 245 / 255.0f, 245 / 255.0f, 1};
  Color pressedColor{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1};
  Color selectedColor{245 / 255.0f, 245 / 255.0f, 245 / 255.0f, 1};
  Color disabledColor{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 128 / 255.0f};
  float colorMultiplier = 1;
};

// {"normalColor": "#FFFFFF", "pressedColor": [0.8, 0.8, 0.8], ...}; keys left out keep their value.
template <>
struct FieldCodec<ColorBlock> {
  static void Set(ColorBlock& f, const Value& v, FieldContext& ctx);
  static Value Get(const ColorBlock& f);
};

class Selectable : public Component, public IPointerDownHandler, public IPointerUpHandler {
 public:
  enum class State { Normal, Highlighted, Pressed, Selected, Disabled };

  bool interactable = true;
  ColorBlock colors;
  Ref<Graphic> targetGraphic;  // when never set: the graphic on the same object

  // Its own flag and every canvas group above it (until one ignores its parents).
  bool IsInteractable() const;
  bool IsActive() const { return IsAlive() && isActiveAndEnabled(); }
  State currentState() const;
  bool isPointerDown() const { return pointerDown_; }
  // Selects this widget in its scene's event system.
  void Select();

  void OnAwake() override;
  void OnLateFrame() override;
  void OnDisable() override;
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerUp(PointerEventData& e) override;

  // Applies the state colour to the target graphic now (the late frame does it every frame).
  void UpdateTint();

 protected:
  template <class T>
  static void DescribeSelectable(Fields<T>& f) {
    f.Field("interactable", &Selectable::interactable)
        .Field("colors", &Selectable::colors)
        .Field("targetGraphic", &Selectable::targetGraphic)
        .ReadOnly("isInteractable", &Selectable::IsInteractable)
        .ReadOnly("isPointerDown", &Selectable::isPointerDown);
  }

 private:
  bool pointerDown_ = false;
};

}  // namespace engine
