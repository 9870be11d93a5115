/*
 * Derives a widget's state and paints it as a tint on the target graphic. The state is worked out
 * on demand from the interactable flags, the stored press and the event system's selection, so
 * just the press has to be kept here. Pointer events refresh the tint at once; the late frame
 * picks up changes made elsewhere, such as in a canvas group. The codec loads and saves the
 * colours used for this.
 */
#include "engine/ui/Selectable.h"

#include "engine/core/Object.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"

namespace engine {

void FieldCodec<ColorBlock>::Set(ColorBlock& f, const Value& v, FieldContext& ctx) {
  if (!v.isMap()) detail::WrongKind("a colour block {\"normalColor\": ..., ...}", v);
  // Keys are applied to a copy, so an error in any of them leaves the original block unchanged.
  ColorBlock out = f;
  for (const auto& [key, value] : v.map()) {
    try {
      if (key == "normalColor") FieldCodec<Color>::Set(out.normalColor, value, ctx);
      else if (key == "highlightedColor") FieldCodec<Color>::Set(out.highlightedColor, value, ctx);
      else if (key == "pressedColor") FieldCodec<Color>::Set(out.pressedColor, value, ctx);
      else if (key == "selectedColor") FieldCodec<Color>::Set(out.selectedColor, value, ctx);
      else if (key == "disabledColor") FieldCodec<Color>::Set(out.disabledColor, value, ctx);
      else if (key == "colorMultiplier") FieldCodec<float>::Set(out.colorMultiplier, value, ctx);
      else throw FieldError("unknown colour '" + key + "'");
    } catch (const FieldError& e) {
      // The key goes in front, so the message tells which entry of the block failed.
      throw FieldError(key + ": " + e.what());
    }
  }
  f = out;
}

Value FieldCodec<ColorBlock>::Get(const ColorBlock& f) {
  return Value::Map{{"normalColor", FieldCodec<Color>::Get(f.normalColor)},
                    {"highlightedColor", FieldCodec<Color>::Get(f.highlightedColor)},
                    {"pressedColor", FieldCodec<Color>::Get(f.pressedColor)},
                    {"selectedColor", FieldCodec<Color>::Get(f.selectedColor)},
                    {"disabledColor", FieldCodec<Color>::Get(f.disabledColor)},
                    {"colorMultiplier", FieldCodec<float>::Get(f.colorMultiplier)}};
}

bool Selectable::IsInteractable() const { return interactable && GroupStateOf(object()).interactable; }

// The order is the priority: disabled hides a press, and a press hides selection. A selected
// widget being held down therefore shows pressedColor.
Selectable::State Selectable::currentState() const {
  if (!IsInteractable()) return State::Disabled;
  if (pointerDown_) return State::Pressed;
  EventSystem* es = EventSystem::Of(object().scene());
  if (es && es->currentSelectedGameObject() == &object()) return State::Selected;
  return State::Normal;
}

void Selectable::Select() {
  if (EventSystem* es = EventSystem::Of(object().scene())) es->SetSelectedGameObject(&object());
}

void Selectable::UpdateTint() {
  Graphic* g = targetGraphic.Get();
  // Code may add the graphic after the widget: take the object's own until one is set.
  if (!g && !targetGraphic.WasDestroyed() && (g = GetComponent<Graphic>())) targetGraphic = g;
  if (!g) return;
  Color c = colors.normalColor;
  switch (currentState()) {
    case State::Normal: c = colors.normalColor; break;
    case State::Highlighted: c = colors.highlightedColor; break;
    case State::Pressed: c = colors.pressedColor; break;
    case State::Selected: c = colors.selectedColor; break;
    case State::Disabled: c = colors.disabledColor; break;
  }
  float m = colors.colorMultiplier;
  // The multiplier scales alpha as well: 0.5 on an opaque white gives (0.5, 0.5, 0.5, 0.5).
  g->tint = {c.r * m, c.g * m, c.b * m, c.a * m};
}

void Selectable::OnAwake() { UpdateTint(); }

void Selectable::OnLateFrame() { UpdateTint(); }

void Selectable::OnDisable() {
  // Forgets the press so the widget does not come back pressed when enabled again, and the white
  // tint takes the state colour off the graphic.
  pointerDown_ = false;
  if (Graphic* g = targetGraphic.Get()) g->tint = Color::White();
}

void Selectable::OnPointerDown(PointerEventData&) {
  if (IsInteractable()) Select();
  // Recorded even when not interactable; currentState tests Disabled first, so it shows only if
  // the widget becomes interactable while held.
  pointerDown_ = true;
  UpdateTint();
}

void Selectable::OnPointerUp(PointerEventData&) {
  pointerDown_ = false;
  UpdateTint();
}

}  // namespace engine
