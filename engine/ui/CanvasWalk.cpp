/*
 * Visits the enabled graphics of a scene's canvases from bottom to top, giving each its screen
 * space, alpha, clip rectangle and raycast flag. Root canvases are collected and sorted first,
 * then each tree is walked depth first. The inherited state is passed by value, so what one child
 * changes doesn't reach its siblings.
 */
#include "engine/ui/CanvasWalk.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"

namespace engine {
namespace {

void CollectCanvases(Object& o, std::vector<Canvas*>& out) {
  // Static objects (a town's buildings and roads) hold no screen: their subtrees are not walked.
  if (!o.activeInHierarchy() || o.isStatic()) return;
  // A disabled canvas doesn't end the search, so an enabled one below it can still become a root.
  if (auto* c = o.GetComponent<Canvas>(); c && c->isActiveAndEnabled()) {
    out.push_back(c);
    return;  // canvases below belong to this one
  }
  for (Object* child : o.children()) CollectCanvases(*child, out);
}

struct WalkState {
  float alpha = 1;
  bool blocksRaycasts = true;
  bool clipped = false;
  Rect clip;
};

Rect Intersect(const Rect& a, const Rect& b) {
  Vec2 lo = glm::max(a.min(), b.min());
  // Keeps the upper corner from falling below the lower one: 0..10 and 20..30 give the empty span
  // 20..20, not a negative size.
  Vec2 hi = glm::max(glm::min(a.max(), b.max()), lo);
  return Rect::MinMax(lo, hi);
}

void Walk(Object& o, const UiSpace& parent, WalkState st, const Canvas& canvas, bool isRoot,
          const std::function<void(const UiVisit&)>& visit) {
  if (!o.activeInHierarchy()) return;
  UiSpace space = parent;
  if (isRoot) {
    space = canvas.space();
  } else if (auto* rt = o.GetComponent<RectTransform>()) {
    // An object without a RectTransform passes its parent's space on unchanged.
    space = rt->ChildSpace(parent);
  }
  if (auto* g = o.GetComponent<CanvasGroup>(); g && g->enabled()) {
    st.alpha = g->ignoreParentGroups ? g->alpha : st.alpha * g->alpha;
    st.blocksRaycasts = g->ignoreParentGroups ? g->blocksRaycasts : st.blocksRaycasts && g->blocksRaycasts;
  }
  Mask* mask = o.GetComponent<Mask>();
  if (mask && !mask->enabled()) mask = nullptr;
  for (Graphic* g : o.GetComponents<Graphic>()) {
    if (!g->enabled()) continue;
    UiVisit v;
    v.graphic = g;
    v.space = space;
    v.alpha = st.alpha;
    v.clipped = st.clipped;
    v.clip = st.clip;
    v.blocksRaycasts = st.blocksRaycasts;
    v.visible = !(mask && !mask->showMaskGraphic);
    v.canvas = &canvas;
    visit(v);
  }
  // Done after this object's own graphics are visited, so a mask clips its descendants but not
  // itself.
  if (mask) {
    Rect b = ScreenBounds(space);
    st.clip = st.clipped ? Intersect(st.clip, b) : b;
    st.clipped = true;
  }
  for (Object* child : o.children()) Walk(*child, space, st, canvas, false, visit);
}

}  // namespace

Rect ScreenBounds(const UiSpace& s) {
  auto c = ScreenCorners(s.toScreen, s.rect);
  Vec2 lo = c[0], hi = c[0];
  // Rotation can make any corner the extreme one, so each is compared.
  for (auto& p : c) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return Rect::MinMax(lo, hi);
}

std::vector<Canvas*> RootCanvasesInDrawOrder(const Scene& scene) {
  std::vector<Canvas*> out;
  for (Object* root : scene.Roots()) CollectCanvases(*root, out);
  // The sort has to be stable to keep equal orders in the hierarchy order they were collected in.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

void WalkCanvases(const Scene& scene, const std::function<void(const UiVisit&)>& visit) {
  for (Canvas* c : RootCanvasesInDrawOrder(scene)) Walk(c->object(), c->space(), WalkState{}, *c, true, visit);
}

}  // namespace engine
