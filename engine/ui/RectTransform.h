#pragma once
// Rect layout of a UI object, beside its Transform. The parent rect is the nearest ancestor
// carrying a RectTransform, or the root canvas; an object with neither above it lays out in the
// screen rect at scale 1.
//
// The layout rule: the anchors pick a rectangle of the parent rect (anchorMin..anchorMax as
// fractions of it); sizeDelta adds to that rectangle's size; the pivot (a fraction of the own
// rect) sits at the anchors' reference point (the anchors' rectangle at the pivot fractions)
// plus anchoredPosition. The Transform's local rotation and scale turn and scale the rect about
// its pivot, and its local x, y add to anchoredPosition. Screen positions are pixels with the
// origin at the bottom left, like the pointer input.
#include <array>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine {

class Canvas;
template <class T>
class Fields;

// A rect in local units and the matrix that takes its local points to screen pixels.
struct UiSpace {
  Mat4 toScreen{1.0f};
  Rect rect;
};

class RectTransform : public Component {
 public:
  enum class Axis { Horizontal, Vertical };

  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};

  // Own rect in local units, relative to the pivot.
  Rect rect() const;
  // Corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
  std::array<Vec2, 4> GetWorldCorners() const;
  void GetWorldCorners(Vec2 out[4]) const;
  // The pivot in screen pixels; SetPosition moves anchoredPosition to put it there.
  Vec2 position() const;
  void SetPosition(Vec2 screen);
  Rect parentRect() const;
  Mat4 localToScreenMatrix() const;
  // Screen pixel to a point in the own rect's units; false when the rect is degenerate.
  bool ScreenPointToLocal(Vec2 screen, Vec2* local) const;
  bool ContainsScreenPoint(Vec2 screen) const;

  // Edges relative to the anchors, as the designer tool shows them.
  Vec2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
  Vec2 offsetMax() const { return anchoredPosition + sizeDelta * (Vec2(1, 1) - pivot); }
  void SetOffsetMin(Vec2 v);
  void SetOffsetMax(Vec2 v);
  // Makes the rect `size` long along the axis whatever the anchors are.
  void SetSizeWithCurrentAnchors(Axis axis, float size);

  // The root canvas this rect lies on, or null.
  Canvas* canvas() const;

  // Layout internals, shared with the canvas walk so both agree.
  UiSpace Space() const;
  UiSpace ChildSpace(const UiSpace& parent) const;
  // The layout rule alone: this rect in a parent space (ChildSpace also lets a root canvas
  // on this object take over).
  UiSpace LayoutIn(const UiSpace& parent) const;
  static UiSpace ParentSpaceOf(const Object& o);
  static UiSpace SpaceOf(const Object& o);  // own space: root canvas, own rect, or the parent's
  static UiSpace ScreenSpace();

  static void Describe(Fields<RectTransform>& f);
};

// Screen-pixel corners of a local rect: bottom-left, top-left, top-right, bottom-right.
std::array<Vec2, 4> ScreenCorners(const Mat4& toScreen, const Rect& r);
Vec2 ToScreen(const Mat4& toScreen, Vec2 local);
// Screen pixel to local units of a space's matrix; false when it maps the rect to a line or point.
bool ScreenToLocal(const Mat4& toScreen, Vec2 screen, Vec2* local);

}  // namespace engine
