#pragma once
// The pointer event system of a scene: reads mouse button 0 and the touches each frame (before
// physics; the mouse only while no finger is down, since platforms echo touches as mouse events), finds the top-most widget under each pointer and delivers press, release, click
// and drag events to its handlers (engine/ui/PointerEvents.h). It also draws the scene's
// canvases into the frame's draw list after the late-frame calls.
//
// Hits: a graphic with raycastTarget on, under an active canvas, on an active object, not below
// a canvas group with blocksRaycasts off, and inside every mask above it. The top-most hit is
// the one drawn last. A click is a release over the object that took the press, unless a drag
// on another object took the pointer over in between. Dragging starts once the pointer moves
// pixelDragThreshold pixels from the press (at once when a handler turns the threshold off).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/ui/CanvasWalk.h"
#include "engine/ui/PointerEvents.h"

namespace engine {

class Graphic;

class EventSystem : public SceneSystem {
 public:
  explicit EventSystem(Scene& scene) : scene_(&scene), walk_(std::make_unique<CanvasWalk>(scene)) {}
  EventSystem() = default;  // detached: hits nothing

  // The active scene's event system; a detached, idle one when that scene has no canvas yet,
  // so that current()->currentSelectedGameObject() is always safe to ask.
  static EventSystem* current();
  static EventSystem* Of(Scene& scene);  // null when the scene has none

  // The selected object: the selectable pressed last (null after a press on nothing selectable).
  Object* currentSelectedGameObject() const { return selected_.Get(); }
  void SetSelectedGameObject(Object* o) { selected_ = o; }

  // Every graphic under a screen point (origin bottom-left), top-most FIRST.
  std::vector<Graphic*> HitTestAll(Vec2 screenPoint) const;
  Graphic* HitTest(Vec2 screenPoint) const;  // the top-most, or null
  // Whether a pointer (-1 the mouse, else a finger) is pressed on or over a widget now.
  bool IsPointerOverGameObject(int pointerId = -1) const;

  float pixelDragThreshold = 10;

  // Pointer input as the frame reads it; scripted input may call these directly.
  void PointerPress(int pointerId, Vec2 position);
  void PointerMove(int pointerId, Vec2 position);
  void PointerRelease(int pointerId, Vec2 position, bool cancelled = false);

  void EarlyFrame() override;
  void LateFrame() override;
  Scene* scene() const { return scene_; }
  // The canvases as drawing and hit tests walk them (null when detached).
  CanvasWalk* walk() const { return walk_.get(); }

 private:
  struct Pointer {
    PointerEventData data;
    Vec2 lastDragPosition{0, 0};
  };
  void DrawCanvases();
  Scene* scene_ = nullptr;
  // One walk for drawing and hit tests: what it keeps (the flattened canvases and their
  // layout) is made once and shared by both.
  std::unique_ptr<CanvasWalk> walk_;
  Ref<Object> selected_;
  std::map<int, Pointer> pointers_;
  std::map<int, Vec2> lastPositions_;  // where each pointer was seen last, pressed or not
};

// Clicks a button or toggle (or the nearest one above o) as a pointer click at its centre
// would, for scripted play and tests. Refuses, with the reason in whyNot, when o is inactive,
// has nothing clickable, its widget is disabled or not interactable (its own flag or a canvas
// group above it), or a canvas group above it lets the pointer through.
bool PressUiObject(Object& o, std::string* whyNot = nullptr);

}  // namespace engine
