#pragma once
// Base of everything a canvas draws (texts, images, raw images). A graphic takes pointer hits
// inside its rect while raycastTarget is on.
#include <cmath>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/ui/CanvasWalk.h"
#include "engine/ui/DrawList.h"

namespace engine {

class RectTransform;
class Texture;

class Graphic : public Component {
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  // Set by widgets, not designer data: a selectable's state tint of its target graphic and a
  // toggle's fade of its check mark.
  Color tint = Color::White();
  float crossFadeAlpha = 1;

  RectTransform* rectTransform() const;
  // The colour drawn: color x tint, alpha also x the canvas groups' alpha and the fade.
  Color DrawColor(float groupAlpha) const;

  // Appends this graphic's commands; the canvas walk calls it in draw order.
  virtual void Draw(DrawList& out, const UiVisit& at) const = 0;
  // Whether a screen point hits this graphic, masks and groups aside.
  virtual bool Raycast(Vec2 screen, const UiVisit& at) const;

 protected:
  template <class T>
  static void DescribeGraphic(Fields<T>& f) {
    f.Field("color", &Graphic::color).Field("raycastTarget", &Graphic::raycastTarget);
  }
  // Canvas units to pixels: the length of the rect's up axis on screen.
  static float PixelsPerUnit(const UiVisit& at) {
    const Vec4 up = at.space.toScreen * Vec4(0, 1, 0, 0);
    return std::sqrt(up.x * up.x + up.y * up.y);
  }
  // A quad covering `local` (units of at.space), with clipping and the object's path.
  static DrawCommand& EmitQuad(DrawList& out, const UiVisit& at, const Rect& local, Color c,
                               std::shared_ptr<Texture> texture, Vec2 uvMin = {0, 0}, Vec2 uvMax = {1, 1});
};


}  // namespace engine
