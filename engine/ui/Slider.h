#pragma once
// A slider: value lies in minValue..maxValue (whole numbers only when wholeNumbers); the fill
// rect stretches from the start to the value and the handle sits at it; pressing or dragging
// on the slider sets the value from the pointer's place along it.
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiEvent.h"

namespace engine {

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
 public:
  enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  Direction direction = Direction::LeftToRight;
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;
  SliderEvent onValueChanged;

  // Always within the current range (and whole when wholeNumbers).
  float value() const;
  // Clamps (and rounds); raises onValueChanged when the value changes.
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void SetNormalizedValue(float n);

  void OnAwake() override;
  void OnLateFrame() override;
  void OnPointerDown(PointerEventData& e) override;
  void OnDrag(PointerEventData& e) override;
  void OnInitializePotentialDrag(PointerEventData& e) override;
  static void Describe(Fields<Slider>& f);

  // Places the fill and the handle for the current value.
  void UpdateVisuals();

 private:
  float ClampValue(float v) const;
  bool reversed() const { return direction == Direction::RightToLeft || direction == Direction::TopToBottom; }
  int axis() const { return direction == Direction::LeftToRight || direction == Direction::RightToLeft ? 0 : 1; }
  void UpdateDrag(const PointerEventData& e);
  bool CanDrag(const PointerEventData& e) const;
  float value_ = 0;
};

}  // namespace engine
