/*
 * Resolves anchored rects into screen pixels by climbing the parent chain. ParentSpaceOf and
 * SpaceOf call one another until a root canvas or the plain screen ends the climb, then LayoutIn
 * applies the layout rule on the way back down, multiplying each local matrix onto its parent's.
 * No result is kept, so a query costs a walk to the top but sees changed anchors or transforms at
 * once. Hit tests and SetPosition go the other way, through the inverse in ScreenToLocal.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Application.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiFields.h"

namespace engine {

Vec2 ToScreen(const Mat4& m, Vec2 local) {
  Vec4 p = m * Vec4(local.x, local.y, 0, 1);
  return {p.x, p.y};
}

std::array<Vec2, 4> ScreenCorners(const Mat4& m, const Rect& r) {
  return {ToScreen(m, {r.xMin(), r.yMin()}), ToScreen(m, {r.xMin(), r.yMax()}), ToScreen(m, {r.xMax(), r.yMax()}),
          ToScreen(m, {r.xMax(), r.yMin()})};
}

// Inverts the 2x2 part by Cramer's rule; glm indexes column first, so m[1][0] is the x part of the
// y axis. With scale 2 and offset (100, 50), screen (120, 70) gives d = (20, 20), det = 4 and the
// local point (10, 10).
bool ScreenToLocal(const Mat4& m, Vec2 screen, Vec2* local) {
  // Only the 2D part matters: rects lie in their local z = 0 plane and the overlay drops z.
  float det = m[0][0] * m[1][1] - m[1][0] * m[0][1];
  // Written as a negated comparison so that a NaN determinant is refused too; *local is then left
  // unwritten.
  if (!(std::abs(det) > 1e-12f)) return false;  // scaled to nothing, or turned edge-on
  Vec2 d = screen - Vec2(m[3][0], m[3][1]);
  Vec2 p{(d.x * m[1][1] - d.y * m[1][0]) / det, (d.y * m[0][0] - d.x * m[0][1]) / det};
  if (local) *local = p;
  return true;
}

void RectTransform::Describe(Fields<RectTransform>& f) {
  f.Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta)
      .ReadOnly("rect", &RectTransform::rect)
      .ReadOnly("position", &RectTransform::position);
}

UiSpace RectTransform::ScreenSpace() {
  return {Mat4(1.0f), Rect(0, 0, float(Screen::width()), float(Screen::height()))};
}

namespace {
const Canvas* RootCanvasOn(const Object& o) {
  const Canvas* c = o.GetComponent<Canvas>();
  return c && c->isRootCanvas() ? c : nullptr;
}
}  // namespace

UiSpace RectTransform::ParentSpaceOf(const Object& o) {
  // Plain objects in between are skipped, so their own position, rotation and scale do not affect
  // the rects below them.
  for (Object* p = o.parent(); p; p = p->parent()) {
    if (RootCanvasOn(*p) || p->GetComponent<RectTransform>()) return SpaceOf(*p);
  }
  return ScreenSpace();
}

UiSpace RectTransform::SpaceOf(const Object& o) {
  // The canvas is asked first: on an object with both, its space replaces the one its
  // RectTransform would give.
  if (const Canvas* c = RootCanvasOn(o)) return c->space();
  if (const RectTransform* rt = o.GetComponent<RectTransform>()) return rt->ChildSpace(ParentSpaceOf(o));
  return ParentSpaceOf(o);
}

UiSpace RectTransform::Space() const { return SpaceOf(object()); }

UiSpace RectTransform::ChildSpace(const UiSpace& parent) const {
  if (const Canvas* c = RootCanvasOn(object())) return c->space();
  return LayoutIn(parent);
}

UiSpace RectTransform::LayoutIn(const UiSpace& parent) const {
  const Rect& pr = parent.rect;
  // For a parent rect (-400, -300, 800, 600) with anchors 0..1 and sizeDelta (-20, -20), the
  // anchors span 800 x 600 and the size becomes 780 x 580.
  Vec2 aMin = pr.min() + anchorMin * pr.size();
  Vec2 aMax = pr.min() + anchorMax * pr.size();
  Vec2 size = (aMax - aMin) + sizeDelta;
  const Transform& t = object().transform();
  Vec2 pivotAt = aMin + (aMax - aMin) * pivot + anchoredPosition + Vec2(t.localPosition().x, t.localPosition().y);
  // Applied right to left: scale, turn, then move. The local origin is the pivot, so the rect
  // turns and scales about it.
  Mat4 local = glm::translate(Mat4(1.0f), Vec3(pivotAt, 0)) * glm::mat4_cast(t.localRotation()) *
               glm::scale(Mat4(1.0f), t.localScale());
  return {parent.toScreen * local, Rect(-pivot.x * size.x, -pivot.y * size.y, size.x, size.y)};
}

Rect RectTransform::rect() const { return Space().rect; }

std::array<Vec2, 4> RectTransform::GetWorldCorners() const {
  UiSpace s = Space();
  return ScreenCorners(s.toScreen, s.rect);
}

void RectTransform::GetWorldCorners(Vec2 out[4]) const {
  auto c = GetWorldCorners();
  for (int i = 0; i < 4; ++i) out[i] = c[i];
}

Vec2 RectTransform::position() const { return ToScreen(Space().toScreen, {0, 0}); }

void RectTransform::SetPosition(Vec2 screen) {
  // The pivot moves by the parent-space offset that maps to the wanted screen offset.
  UiSpace parent = ParentSpaceOf(object());
  // Both points go through the parent's inverse because anchoredPosition is in parent units. If
  // the parent is degenerate, nothing moves.
  Vec2 want, now;
  if (ScreenToLocal(parent.toScreen, screen, &want) && ScreenToLocal(parent.toScreen, position(), &now))
    anchoredPosition += want - now;
}

Rect RectTransform::parentRect() const { return ParentSpaceOf(object()).rect; }

Mat4 RectTransform::localToScreenMatrix() const { return Space().toScreen; }

bool RectTransform::ScreenPointToLocal(Vec2 screen, Vec2* local) const {
  return ScreenToLocal(Space().toScreen, screen, local);
}

bool RectTransform::ContainsScreenPoint(Vec2 screen) const {
  Vec2 p;
  // Testing in local space makes this right for turned and scaled rects, which are not
  // axis-aligned on screen.
  return ScreenPointToLocal(screen, &p) && rect().Contains(p);
}

// Moves the min edges and keeps offsetMax. With pivot 0.5, sizeDelta 100 and anchoredPosition 0,
// setting -30 gives offset 20, sizeDelta 80 and anchoredPosition 10, so the edges are -30 and 50.
void RectTransform::SetOffsetMin(Vec2 v) {
  Vec2 offset = v - offsetMin();
  sizeDelta -= offset;
  anchoredPosition += offset * (Vec2(1, 1) - pivot);
}

void RectTransform::SetOffsetMax(Vec2 v) {
  Vec2 offset = v - offsetMax();
  sizeDelta += offset;
  anchoredPosition += offset * pivot;
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  int i = axis == Axis::Horizontal ? 0 : 1;
  Rect pr = parentRect();
  // The anchors already supply this much length, so sizeDelta holds the rest: size 100 with
  // anchors 0..1 in a 400 wide parent gives -300.
  float anchorsSpan = (anchorMax[i] - anchorMin[i]) * pr.size()[i];
  sizeDelta[i] = size - anchorsSpan;
}

Canvas* RectTransform::canvas() const {
  Canvas* found = nullptr;
  for (Object* o = &object(); o; o = o->parent())
    if (auto* c = o->GetComponent<Canvas>()) found = c;  // the outermost one is the root
  return found;
}

}  // namespace engine
