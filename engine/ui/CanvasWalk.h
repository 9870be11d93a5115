#pragma once
// The walk over a scene's canvases in draw order that drawing and pointer hit tests share.
#include <functional>
#include <vector>

#include "engine/ui/Rect.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Canvas;
class Graphic;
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

// Root canvases that are active and enabled, in draw order.
std::vector<Canvas*> RootCanvasesInDrawOrder(const Scene& scene);
// Every active, enabled graphic of those canvases in draw order (the last is top-most).
void WalkCanvases(const Scene& scene, const std::function<void(const UiVisit&)>& visit);

// Screen bounding box of a space's rect.
Rect ScreenBounds(const UiSpace& s);

}  // namespace engine
