/*
 * Keeps a number in a range and mirrors it in the anchors of the fill and handle. A press or drag
 * becomes a fraction of the track in UpdateDrag, then passes through SetNormalizedValue to
 * SetValue, which clamps, stores, updates the visuals and raises the event. The late frame places
 * the visuals again, so changes to the range or direction show without a setter.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"
#include "engine/ui/Image.h"

namespace engine {

void Slider::Describe(Fields<Slider>& f) {
  DescribeSelectable(f);
  f.Field("fillRect", &Slider::fillRect)
      .Field("handleRect", &Slider::handleRect)
      .Field("direction", &Slider::direction)
      .Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("wholeNumbers", &Slider::wholeNumbers)
      .Field("value", &Slider::value_, &Slider::value)
      .ReadOnly("normalizedValue", &Slider::normalizedValue)
      .Field("onValueChanged", &Slider::onValueChanged)
      .Operation("SetValue", &Slider::SetValue);
}

float Slider::ClampValue(float v) const {
  // Low bound first, as designers expect when they swap the bounds by mistake.
  if (v < minValue) v = minValue;
  else if (v > maxValue) v = maxValue;
  if (wholeNumbers) v = std::round(v);
  return v;
}

// Clamps on reading because minValue or maxValue may have changed since value_ was stored.
float Slider::value() const { return ClampValue(value_); }

void Slider::SetValue(float v) {
  if (std::isnan(v)) return;
  float nv = ClampValue(v);
  // Compared as clamped: if value_ is 8 and maxValue drops to 5, SetValue(5) stores 5 but raises
  // no event. The store comes before the event, so listeners read the new value.
  float old = value();
  value_ = nv;
  if (nv == old) return;
  UpdateVisuals();
  onValueChanged.Invoke(nv);
}

void Slider::SetValueWithoutNotify(float v) {
  if (std::isnan(v)) return;
  value_ = ClampValue(v);
  UpdateVisuals();
}

float Slider::normalizedValue() const {
  // An empty range has no fraction, and dividing by it would give infinity or NaN.
  if (std::abs(maxValue - minValue) < 1e-6f) return 0;
  return std::clamp((value() - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float n) { SetValue(minValue + (maxValue - minValue) * n); }

void Slider::UpdateVisuals() {
  float n = normalizedValue();
  int i = axis();
  if (RectTransform* fill = fillRect.Get()) {
    Image* img = fill->GetComponent<Image>();
    if (img && img->type == Image::Type::Filled) {
      img->fillAmount = n;
    } else {
      // At 0.25 the fill spans anchors 0 to 0.25, or 0.75 to 1 when reversed; the other axis stays
      // stretched.
      Vec2 lo{0, 0}, hi{1, 1};
      if (reversed()) lo[i] = 1 - n;
      else hi[i] = n;
      fill->anchorMin = lo;
      fill->anchorMax = hi;
    }
  }
  if (RectTransform* handle = handleRect.Get()) {
    Vec2 lo{0, 0}, hi{1, 1};
    // Equal anchors put the handle at a point along the track, leaving its length there to
    // sizeDelta.
    lo[i] = hi[i] = reversed() ? 1 - n : n;
    handle->anchorMin = lo;
    handle->anchorMax = hi;
  }
}

void Slider::OnAwake() {
  Selectable::OnAwake();
  // Brings the stored value into range without raising onValueChanged.
  value_ = ClampValue(value_);
  UpdateVisuals();
}

void Slider::OnLateFrame() {
  Selectable::OnLateFrame();
  UpdateVisuals();
}

bool Slider::CanDrag(const PointerEventData&) const { return IsActive() && IsInteractable(); }

void Slider::UpdateDrag(const PointerEventData& e) {
  // The value follows the pointer along the area the handle (or else the fill) moves in.
  const Object* area = &object();
  if (RectTransform* h = handleRect.Get(); h && h->object().parent()) area = h->object().parent();
  else if (RectTransform* f = fillRect.Get(); f && f->object().parent()) area = f->object().parent();
  UiSpace s = RectTransform::SpaceOf(*area);
  Vec2 local;
  int i = axis();
  if (s.rect.size()[i] <= 0 || !ScreenToLocal(s.toScreen, e.position, &local)) return;
  // With a rect from -100 and 200 wide, local 50 gives 0.75; past the ends it stays at 0 or 1.
  float n = std::clamp((local[i] - s.rect.min()[i]) / s.rect.size()[i], 0.0f, 1.0f);
  SetNormalizedValue(reversed() ? 1 - n : n);
}

void Slider::OnPointerDown(PointerEventData& e) {
  Selectable::OnPointerDown(e);
  if (CanDrag(e)) UpdateDrag(e);
}

void Slider::OnDrag(PointerEventData& e) {
  if (CanDrag(e)) UpdateDrag(e);
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

}  // namespace engine
