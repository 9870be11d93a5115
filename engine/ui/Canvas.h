#pragma once
// A screen-space overlay canvas: the root of a UI tree. Its rect is the screen measured in
// canvas units; canvas units become pixels by the scale rule below (by default the screen
// height / 1080, so a layout made for 1920 x 1080 landscape fills any landscape screen).
// Canvases draw in sortingOrder (higher on top; equal orders in hierarchy order), and their
// widgets in hierarchy order, each parent before its children.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"

namespace engine {

template <class T>
class Fields;

class Canvas : public Component {
 public:
  enum class ScaleMode { ScaleWithScreenSize = 0, ConstantPixelSize = 1 };

  int sortingOrder = 0;
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  Vec2 referenceResolution{1920, 1080};
  // ScaleWithScreenSize: 0 follows the width ratio, 1 the height ratio, between blends them
  // (geometrically, so 0.5 on a screen twice as wide as tall is the mean of the two).
  float matchWidthOrHeight = 1;
  float scaleFactor = 1;  // ConstantPixelSize: pixels per canvas unit

  // Pixels per canvas unit now.
  float scale() const;
  // The canvas rect's size in canvas units.
  Vec2 size() const;
  UiSpace space() const;
  // A canvas below another canvas lays out and draws as part of that one.
  bool isRootCanvas() const;

  void OnAwake() override;
  void OnLateFrame() override;
  static void Describe(Fields<Canvas>& f);
};

}  // namespace engine
