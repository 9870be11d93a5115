#pragma once
// The walk over a scene's canvases in draw order that drawing and pointer hit tests share.
//
// The walk costs what the UI holds, not what the scene holds: root canvases come from the
// scene's list of canvases, and each root's active objects are kept flattened in draw order
// with the UI components they carry, made again only when the scene's hierarchy changed
// (an active flag, a parent, a sibling order, a component added, enabled or destroyed). Each
// flattened object keeps its layout with the inputs it was made from (its rect's fields, its
// local pose, its parent's layout); only where those differ is it laid out again.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/ui/Rect.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Canvas;
class CanvasGroup;
class Graphic;
class Mask;
class Object;
class Scene;

struct UiVisit {
  Graphic* graphic = nullptr;
  UiSpace space;                 // the graphic's rect and its matrix to screen pixels
  float alpha = 1;               // canvas groups' product
  bool clipped = false;          // masks above: clip holds their intersection
  Rect clip;                     // screen pixels, origin bottom-left
  bool blocksRaycasts = true;    // false below a group that lets the pointer through
  bool visible = true;           // false for the graphic of a mask that hides it
  const Canvas* canvas = nullptr;
};

class CanvasWalk {
 public:
  explicit CanvasWalk(Scene& scene) : scene_(&scene) {}
  CanvasWalk(const CanvasWalk&) = delete;

  // Every active, enabled graphic of the root canvases (active and enabled, no enabled canvas
  // above them) in draw order: canvases by sortingOrder, equal orders in hierarchy order; the
  // last visited is top-most.
  void Visit(const std::function<void(const UiVisit&)>& visit);

  // What the last Visit did, for tests: objects laid out again, and whether the flattened
  // tree was made again.
  size_t layoutsLastVisit() const { return layouts_; }
  bool rebuiltLastVisit() const { return rebuilt_; }

 private:
  // What a rect's layout depends on besides its parent's.
  struct LayoutInputs {
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    Vec3 position;
    Quat rotation;
    Vec3 scale;
    bool operator==(const LayoutInputs&) const = default;
  };
  struct Node {
    Object* object = nullptr;
    RectTransform* rect = nullptr;
    CanvasGroup* group = nullptr;
    Mask* mask = nullptr;
    uint32_t firstGraphic = 0, graphicCount = 0;
    int parent = -1;  // index in nodes_, -1 for a root canvas's own object
    // Layout cache: valid while the inputs and the parent's stamp are the ones it was made from.
    UiSpace space;
    uint64_t stamp = 0, parentStamp = 0;
    LayoutInputs inputs{};
  };
  struct Root {
    Canvas* canvas = nullptr;
    size_t first = 0, end = 0;  // its nodes
    std::vector<uint64_t> order;  // hierarchy position, to order canvases of equal sortingOrder
  };
  void Rebuild();
  void Flatten(Object& o, int parent);
  void Layout(Node& n);

  Scene* scene_;
  uint64_t builtVersion_ = ~0ull;
  std::vector<Root> roots_;  // in hierarchy order
  std::vector<Node> nodes_;
  std::vector<Graphic*> graphics_;
  uint64_t nextStamp_ = 1;
  size_t layouts_ = 0;
  bool rebuilt_ = false;
  // Scratch of one visit.
  std::vector<size_t> drawOrder_;
  struct State {
    float alpha;
    bool blocksRaycasts, clipped;
    Rect clip;
  };
  std::vector<State> states_;
};

// Screen bounding box of a space's rect.
Rect ScreenBounds(const UiSpace& s);

}  // namespace engine
