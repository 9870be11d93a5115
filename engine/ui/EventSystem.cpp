/*
 * Turns mouse and touch input into events on UI objects and draws the canvases late in the frame.
 * EarlyFrame takes each pointer through press, move and release, and a hit test at each step finds
 * the graphic under it. A pointer's state lives in pointers_ from press to release, while
 * lastPositions_ outlasts it. Drawing and hit tests share one walk, so the graphic drawn last is
 * hit first. PressUiObject sends a click's events from code, without a pointer.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasWalk.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine {

EventSystem* EventSystem::current() {
  // Returned when there is no engine or the active scene has no event system, so callers of
  // current never get null. Of has no such fallback.
  static EventSystem idle;
  Engine* e = Engine::TryGet();
  if (!e) return &idle;
  if (auto* s = e->activeScene().GetSystem<EventSystem>()) return s;
  return &idle;
}

EventSystem* EventSystem::Of(Scene& scene) { return scene.GetSystem<EventSystem>(); }

std::vector<Graphic*> EventSystem::HitTestAll(Vec2 p) const {
  std::vector<Graphic*> hits;
  if (!walk_) return hits;
  walk_->Visit([&](const UiVisit& v) {
    // v.visible isn't tested, so a mask's hidden graphic can still take hits.
    if (!v.graphic->raycastTarget || !v.blocksRaycasts) return;
    if (v.clipped && !v.clip.Contains(p)) return;
    if (v.graphic->Raycast(p, v)) hits.push_back(v.graphic);
  });
  std::reverse(hits.begin(), hits.end());  // drawn last is on top
  return hits;
}

Graphic* EventSystem::HitTest(Vec2 p) const {
  auto hits = HitTestAll(p);
  return hits.empty() ? nullptr : hits.front();
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
  Vec2 at;
  // A held pointer's own position comes first, then the live mouse for id -1, then the last place
  // the id was seen. The last one still answers for a finger that has just lifted; an id never
  // seen gives false.
  if (auto it = pointers_.find(pointerId); it != pointers_.end()) at = it->second.data.position;
  else if (pointerId == -1 && Engine::TryGet()) at = Input::mousePosition();
  else if (auto last = lastPositions_.find(pointerId); last != lastPositions_.end()) at = last->second;
  else return false;
  return HitTest(at) != nullptr;
}

namespace {
Object* ObjectOf(Graphic* g) { return g ? &g->object() : nullptr; }
}  // namespace

void EventSystem::PointerPress(int id, Vec2 pos) {
  // Ending the old press as cancelled still sends its pointer-up and end of drag, but no click.
  if (pointers_.count(id)) PointerRelease(id, pos, true);  // the release was missed
  lastPositions_[id] = pos;
  Pointer& p = pointers_[id];
  PointerEventData& d = p.data;
  d.pointerId = id;
  d.position = d.pressPosition = pos;
  d.delta = {0, 0};
  d.eligibleForClick = true;
  d.clickCount = 1;
  p.lastDragPosition = pos;

  Object* hit = ObjectOf(HitTest(pos));
  d.pointerPressRaycast = hit;
  d.pointerCurrentRaycast = hit;
  // Pressing anything but the selected widget drops the selection; a selectable taking the
  // press selects itself.
  if (FindEventHandler<Selectable>(hit) != selected_.Get()) selected_.Reset();
  // An object that takes pointer-down becomes the pressed one even when it handles no clicks.
  // PointerRelease clicks only if the click handler it finds is this same object, so a separate
  // click handler gets none.
  Object* press = FindEventHandler<IPointerDownHandler>(hit);
  if (press) ExecuteEvent<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
  else press = FindEventHandler<IPointerClickHandler>(hit);
  d.pointerPress = press;
  Object* drag = FindEventHandler<IDragHandler>(hit);
  d.pointerDrag = drag;
  if (drag)
    ExecuteEvent<IInitializePotentialDragHandler>(
        drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(d); });
}

void EventSystem::PointerMove(int id, Vec2 pos) {
  lastPositions_[id] = pos;
  auto it = pointers_.find(id);
  // A pointer that isn't down only has its last position updated.
  if (it == pointers_.end()) return;
  Pointer& p = it->second;
  PointerEventData& d = p.data;
  d.delta = pos - d.position;
  d.position = pos;
  d.pointerCurrentRaycast = ObjectOf(HitTest(pos));
  Object* drag = d.pointerDrag.Get();
  if (!drag) return;
  if (!d.dragging) {
    // Measured straight from the press position, so a finger wobbling in place doesn't add up to a
    // drag. Once dragging is set the test is skipped, and moving back near the start doesn't stop
    // the drag.
    if (d.useDragThreshold && glm::length(pos - d.pressPosition) < pixelDragThreshold) return;
    d.delta = pos - p.lastDragPosition;
    ExecuteEvent<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(d); });
    d.dragging = true;
  }
  // A drag taken by another object than the pressed one ends that press without a click.
  if (d.pointerPress.Get() != drag) {
    if (Object* pressed = d.pointerPress.Get())
      ExecuteEvent<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
    d.eligibleForClick = false;
    // Cleared so that PointerRelease doesn't send a second pointer-up.
    d.pointerPress.Reset();
  }
  // lastDragPosition stays at the press until the drag begins, so the first OnDrag includes the
  // movement the threshold held back: two moves of 6 in one direction against a threshold of 10
  // give a delta of 12, not 6.
  d.delta = pos - p.lastDragPosition;
  p.lastDragPosition = pos;
  ExecuteEvent<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(d); });
}

void EventSystem::PointerRelease(int id, Vec2 pos, bool cancelled) {
  auto it = pointers_.find(id);
  if (it == pointers_.end()) return;
  // A release at a new place counts as a move first, so a drag reaches its final position. That
  // move can also start a drag, which costs the click if another object takes it.
  if (pos != it->second.data.position) {
    PointerMove(id, pos);
    // Handlers run by the move may have changed the table, so the old iterator can't be relied on.
    it = pointers_.find(id);
    if (it == pointers_.end()) return;
  }
  lastPositions_[id] = pos;
  // Out of the table first: handlers may press again.
  Pointer p = std::move(it->second);
  pointers_.erase(it);
  PointerEventData& d = p.data;
  d.delta = {0, 0};
  Object* hit = ObjectOf(HitTest(pos));
  d.pointerCurrentRaycast = hit;
  Object* pressed = d.pointerPress.Get();
  if (pressed) ExecuteEvent<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
  Object* clickHandler = FindEventHandler<IPointerClickHandler>(hit);
  // The release has to hit something with the same click handler as the pressed object. Dragging
  // alone doesn't rule out a click: an object that takes both the press and the drag stays
  // eligible.
  if (!cancelled && pressed && pressed == clickHandler && d.eligibleForClick)
    ExecuteEvent<IPointerClickHandler>(pressed, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
  // Sent for a cancelled pointer too, so a drag that began is also ended while its object exists.
  if (d.dragging)
    if (Object* drag = d.pointerDrag.Get())
      ExecuteEvent<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(d); });
}

void EventSystem::EarlyFrame() {
  if (!scene_) return;
  std::vector<Touch> touches = Input::touches();
  // The mouse (button 0). Platforms also report touches as mouse events; while fingers are
  // down those are left alone so that one tap is not two clicks.
  Vec2 mouse = Input::mousePosition();
  if (touches.empty()) {
    if (Input::GetMouseButtonDown(0)) PointerPress(-1, mouse);
    else if (pointers_.count(-1) && mouse != pointers_[-1].data.position) PointerMove(-1, mouse);
  }
  // Runs even while fingers are down, so a mouse press made before the touch still ends.
  // PointerRelease ignores an id that isn't held.
  if (Input::GetMouseButtonUp(0)) PointerRelease(-1, mouse);

  // Touches, each finger a pointer of its own.
  for (const Touch& t : touches) {
    bool known = pointers_.count(t.fingerId) > 0;
    switch (t.phase) {
      case TouchPhase::Began:
        PointerPress(t.fingerId, t.position);
        break;
      case TouchPhase::Moved:
        // A move from an unknown finger means its start wasn't seen, so it counts as the press.
        if (known) PointerMove(t.fingerId, t.position);
        else PointerPress(t.fingerId, t.position);
        break;
      case TouchPhase::Stationary:
        break;
      case TouchPhase::Ended:
        if (!known) PointerPress(t.fingerId, t.position);  // a tap shorter than a frame
        PointerRelease(t.fingerId, t.position);
        break;
      case TouchPhase::Canceled:
        PointerRelease(t.fingerId, t.position, true);
        break;
    }
  }
  // A finger that vanished without an end is cancelled.
  std::vector<int> lost;
  // The ids are gathered first because PointerRelease erases from pointers_, which would upset
  // this loop.
  for (auto& [id, p] : pointers_) {
    // The mouse, id -1, isn't in the touch list and would otherwise be cancelled here while held.
    if (id < 0) continue;
    bool present = std::any_of(touches.begin(), touches.end(), [id = id](const Touch& t) { return t.fingerId == id; });
    if (!present) lost.push_back(id);
  }
  for (int id : lost) PointerRelease(id, pointers_[id].data.position, true);
}

void EventSystem::LateFrame() { DrawCanvases(); }

void EventSystem::DrawCanvases() {
  if (!walk_) return;
  DrawList& out = FrameDrawList();
  walk_->Visit([&](const UiVisit& v) {
    if (v.visible) v.graphic->Draw(out, v);
  });
}

// ---- scripted clicks -----------------------------------------------------------------------

namespace {
// The nearest component at or above o implementing H, enabled or not.
template <class H>
Component* NearestImplementing(Object& o) {
  // Disabled components count, so that PressUiObject can report one instead of passing over it to
  // a parent.
  for (Object* p = &o; p; p = p->parent())
    for (auto& c : p->components())
      if (c->IsAlive() && dynamic_cast<H*>(c.get())) return c.get();
  return nullptr;
}
}  // namespace

// Presses and releases at the middle of the widget without a hit test, so graphics covering it
// don't matter. Refusals come before any event is sent and leave the reason in whyNot, which may
// be null.
bool PressUiObject(Object& o, std::string* whyNot) {
  auto refuse = [&](const std::string& why) {
    if (whyNot) *whyNot = why;
    return false;
  };
  const std::string name = "'" + o.Path() + "'";
  if (!o.IsAlive()) return refuse(name + " was destroyed");
  if (!o.activeInHierarchy()) return refuse(name + " is inactive");
  // What a click there reaches: a click handler, else a press handler (fields, sliders).
  Component* widget = NearestImplementing<IPointerClickHandler>(o);
  if (!widget) widget = NearestImplementing<IPointerDownHandler>(o);
  if (!widget) return refuse(name + " has nothing clickable");
  Object& target = widget->object();
  if (!widget->enabled()) return refuse(name + ": its " + widget->TypeName() + " is disabled");
  GroupState groups = GroupStateOf(target);
  // Only selectables are refused for interactable, their own or a group's; a plain click handler
  // passes this step.
  if (auto* s = dynamic_cast<Selectable*>(widget)) {
    if (!s->interactable) return refuse(name + " is not interactable");
    if (!groups.interactable)
      return refuse(name + " is not interactable: the CanvasGroup on '" + groups.refusingInteraction->object().Path() +
                    "' is not interactable");
  }
  if (!groups.blocksRaycasts)
    return refuse(name + " takes no pointer hits: the CanvasGroup on '" + groups.blockingRaycasts->object().Path() +
                  "' lets the pointer through");

  PointerEventData d;
  d.pointerId = -1;
  UiSpace s = RectTransform::SpaceOf(target);
  // Handlers that work from the position see the centre of the widget's rect, which may belong to
  // a parent of o.
  d.position = d.pressPosition = ToScreen(s.toScreen, s.rect.center());
  d.eligibleForClick = true;
  d.clickCount = 1;
  d.pointerPressRaycast = &o;
  d.pointerCurrentRaycast = &o;
  // Drops the selection as PointerPress does, before the handlers run, so a selectable can then
  // select itself.
  if (EventSystem* es = EventSystem::Of(o.scene()))
    if (FindEventHandler<Selectable>(&o) != es->currentSelectedGameObject()) es->SetSelectedGameObject(nullptr);
  Object* down = FindEventHandler<IPointerDownHandler>(&o);
  Object* click = FindEventHandler<IPointerClickHandler>(&o);
  if (down) ExecuteEvent<IPointerDownHandler>(down, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
  Object* pressed = down ? down : click;
  d.pointerPress = pressed;
  if (pressed) ExecuteEvent<IPointerUpHandler>(pressed, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
  // As with a real pointer, a click handler on another object than the one that took pointer-down
  // gets no click.
  if (click && click == pressed)
    ExecuteEvent<IPointerClickHandler>(click, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
  // True means nothing refused the press, not that a click was delivered: a widget handling only
  // pointer-down ends here too.
  return true;
}

}  // namespace engine
