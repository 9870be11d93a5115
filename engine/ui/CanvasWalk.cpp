#include "engine/ui/CanvasWalk.h"

#include <algorithm>
#include <cstring>

#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"

namespace engine {
namespace {

Rect Intersect(const Rect& a, const Rect& b) {
  Vec2 lo = glm::max(a.min(), b.min());
  Vec2 hi = glm::max(glm::min(a.max(), b.max()), lo);
  return Rect::MinMax(lo, hi);
}

bool SameSpace(const UiSpace& a, const UiSpace& b) {
  return std::memcmp(&a.toScreen, &b.toScreen, sizeof(Mat4)) == 0 && a.rect.min() == b.rect.min() &&
         a.rect.size() == b.rect.size();
}

// A canvas draws as a root when no enabled canvas above it takes it in.
bool DrawsAsRoot(const Canvas& c) {
  for (const Object* p = c.object().parent(); p; p = p->parent())
    if (const Canvas* above = p->GetComponent<Canvas>(); above && above->isActiveAndEnabled()) return false;
  return true;
}

// Where an object stands in the hierarchy: its root's creation index, then sibling indices.
std::vector<uint64_t> HierarchyPosition(const Object& o) {
  std::vector<uint64_t> key;
  const Object* top = &o;
  for (; top->parent(); top = top->parent()) key.push_back(uint64_t(top->SiblingIndex()));
  key.push_back(top->creationIndex());
  std::reverse(key.begin(), key.end());
  return key;
}

}  // namespace

Rect ScreenBounds(const UiSpace& s) {
  auto c = ScreenCorners(s.toScreen, s.rect);
  Vec2 lo = c[0], hi = c[0];
  for (auto& p : c) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return Rect::MinMax(lo, hi);
}

void CanvasWalk::Flatten(Object& o, int parent) {
  if (!o.activeInHierarchy()) return;
  const int index = int(nodes_.size());
  Node n;
  n.object = &o;
  n.parent = parent;
  n.rect = o.GetComponent<RectTransform>();
  n.group = o.GetComponent<CanvasGroup>();
  n.mask = o.GetComponent<Mask>();
  n.firstGraphic = uint32_t(graphics_.size());
  for (Graphic* g : o.GetComponents<Graphic>()) graphics_.push_back(g);
  n.graphicCount = uint32_t(graphics_.size()) - n.firstGraphic;
  nodes_.push_back(n);
  for (Object* child : o.children()) Flatten(*child, index);
}

void CanvasWalk::Rebuild() {
  rebuilt_ = true;
  builtVersion_ = scene_->hierarchyVersion();
  roots_.clear();
  nodes_.clear();
  graphics_.clear();
  for (Component* c : scene_->ComponentsOfKind<Canvas>()) {
    auto* canvas = static_cast<Canvas*>(c);
    if (!canvas->isActiveAndEnabled() || !DrawsAsRoot(*canvas)) continue;
    roots_.push_back({canvas, 0, 0, HierarchyPosition(canvas->object())});
  }
  std::sort(roots_.begin(), roots_.end(), [](const Root& a, const Root& b) { return a.order < b.order; });
  for (Root& r : roots_) {
    r.first = nodes_.size();
    Flatten(r.canvas->object(), -1);
    r.end = nodes_.size();
  }
}

void CanvasWalk::Layout(Node& n) {
  const Node* parent = n.parent >= 0 ? &nodes_[size_t(n.parent)] : nullptr;
  if (!parent) return;  // a root canvas's own object: set from the canvas each visit
  if (!n.rect) {
    // No rect of its own: its children lay out in the parent's space.
    if (n.stamp != parent->stamp) {
      n.space = parent->space;
      n.stamp = parent->stamp;
    }
    return;
  }
  const Transform& t = n.object->transform();
  LayoutInputs in{n.rect->anchorMin, n.rect->anchorMax, n.rect->pivot, n.rect->anchoredPosition, n.rect->sizeDelta,
                  t.localPosition(), t.localRotation(), t.localScale()};
  if (n.stamp != 0 && n.parentStamp == parent->stamp && in == n.inputs) return;
  n.inputs = in;
  n.parentStamp = parent->stamp;
  n.space = n.rect->LayoutIn(parent->space);
  n.stamp = nextStamp_++;
  ++layouts_;
}

void CanvasWalk::Visit(const std::function<void(const UiVisit&)>& visit) {
  layouts_ = 0;
  rebuilt_ = false;
  if (builtVersion_ != scene_->hierarchyVersion()) Rebuild();

  // Canvases by sortingOrder (read each visit: it is a plain field), hierarchy order within one.
  drawOrder_.resize(roots_.size());
  for (size_t i = 0; i < roots_.size(); ++i) drawOrder_[i] = i;
  std::stable_sort(drawOrder_.begin(), drawOrder_.end(), [&](size_t a, size_t b) {
    return roots_[a].canvas->sortingOrder < roots_[b].canvas->sortingOrder;
  });

  states_.resize(nodes_.size());
  for (size_t ri : drawOrder_) {
    const Root& r = roots_[ri];
    for (size_t i = r.first; i < r.end; ++i) {
      Node& n = nodes_[i];
      if (n.parent < 0) {
        UiSpace s = r.canvas->space();
        if (n.stamp == 0 || !SameSpace(s, n.space)) {
          n.space = s;
          n.stamp = nextStamp_++;
          ++layouts_;
        }
      } else {
        Layout(n);
      }
      State st = n.parent < 0 ? State{1, true, false, Rect()} : states_[size_t(n.parent)];
      if (const CanvasGroup* g = n.group; g && g->enabled()) {
        st.alpha = g->ignoreParentGroups ? g->alpha : st.alpha * g->alpha;
        st.blocksRaycasts = g->ignoreParentGroups ? g->blocksRaycasts : st.blocksRaycasts && g->blocksRaycasts;
      }
      const Mask* mask = n.mask && n.mask->enabled() ? n.mask : nullptr;
      for (uint32_t k = 0; k < n.graphicCount; ++k) {
        Graphic* g = graphics_[n.firstGraphic + k];
        if (!g->enabled()) continue;
        UiVisit v;
        v.graphic = g;
        v.space = n.space;
        v.alpha = st.alpha;
        v.clipped = st.clipped;
        v.clip = st.clip;
        v.blocksRaycasts = st.blocksRaycasts;
        v.visible = !(mask && !mask->showMaskGraphic);
        v.canvas = r.canvas;
        visit(v);
      }
      if (mask) {
        Rect b = ScreenBounds(n.space);
        st.clip = st.clipped ? Intersect(st.clip, b) : b;
        st.clipped = true;
      }
      states_[i] = st;
    }
  }
}

}  // namespace engine
