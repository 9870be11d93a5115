#pragma once
// Pointer events of the UI event system and the handler interfaces that components implement
// to receive them. An event goes to the hit object's nearest handler: the object itself or its
// nearest ancestor with an active, enabled component implementing the interface; every such
// component on that object gets it.
#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace engine {

struct PointerEventData {
  int pointerId = -1;           // -1 the mouse (button 0), else a touch's finger id
  Vec2 position{0, 0};          // screen pixels, origin bottom-left
  Vec2 delta{0, 0};             // drag events: movement since the previous drag event (the first: since the press)
  Vec2 pressPosition{0, 0};
  Ref<Object> pointerPress;     // the object whose handler took the press (down, else click handler)
  Ref<Object> pointerDrag;      // the object whose handler takes the drag
  Ref<Object> pointerPressRaycast;    // the top-most object hit at the press
  Ref<Object> pointerCurrentRaycast;  // the top-most object under the pointer now
  bool dragging = false;
  bool eligibleForClick = false;
  bool useDragThreshold = true;  // a potential-drag handler may turn it off to drag at once
  int clickCount = 0;

  Object* pressedObject() const { return pointerPress.Get(); }
};

class IPointerDownHandler {
 public:
  virtual ~IPointerDownHandler() = default;
  virtual void OnPointerDown(PointerEventData& e) = 0;
};
class IPointerUpHandler {
 public:
  virtual ~IPointerUpHandler() = default;
  virtual void OnPointerUp(PointerEventData& e) = 0;
};
class IPointerClickHandler {
 public:
  virtual ~IPointerClickHandler() = default;
  virtual void OnPointerClick(PointerEventData& e) = 0;
};
class IInitializePotentialDragHandler {
 public:
  virtual ~IInitializePotentialDragHandler() = default;
  virtual void OnInitializePotentialDrag(PointerEventData& e) = 0;
};
class IBeginDragHandler {
 public:
  virtual ~IBeginDragHandler() = default;
  virtual void OnBeginDrag(PointerEventData& e) = 0;
};
class IDragHandler {
 public:
  virtual ~IDragHandler() = default;
  virtual void OnDrag(PointerEventData& e) = 0;
};
class IEndDragHandler {
 public:
  virtual ~IEndDragHandler() = default;
  virtual void OnEndDrag(PointerEventData& e) = 0;
};

// The object from `from` upwards whose active, enabled components implement H, or null.
template <class H>
Object* FindEventHandler(Object* from) {
  for (Object* o = from; o; o = o->parent())
    for (auto& c : o->components())
      if (c->IsAlive() && c->isActiveAndEnabled() && dynamic_cast<H*>(c.get())) return o;
  return nullptr;
}

// Calls fn on every active, enabled component of target implementing H; false when none does.
template <class H, class F>
bool ExecuteEvent(Object* target, F&& fn) {
  if (!target || !target->IsAlive()) return false;
  bool any = false;
  const auto& list = target->components();
  for (size_t i = 0; i < list.size(); ++i) {
    Component* c = list[i].get();
    if (!c->IsAlive() || !c->isActiveAndEnabled()) continue;
    if (auto* h = dynamic_cast<H*>(c)) {
      any = true;
      Engine::Guard("UI event", c, [&] { fn(*h); });
    }
  }
  return any;
}

}  // namespace engine
