#pragma once
// A canvas on a 1920 x 1080 headless screen (scale 1, canvas units = pixels) and helpers that
// build widgets on it and drive the pointer.
#include <string>

#include "engine/ui/Ui.h"
#include "tests/support/TestSupport.h"

namespace uitest {

using namespace engine;

class UiTest : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    canvasObject = scene().CreateObject("Canvas");
    canvasObject->AddComponent<RectTransform>();
    canvas = canvasObject->AddComponent<Canvas>();
  }
 public:
  // Table cases set fixtures up from outside.
  using testsupport::EngineTest::scene;

  // A rect centred on `center` (screen pixels while the canvas scale is 1) of the given size.
  Object* MakeRect(const std::string& name, Object* parent, Vec2 center, Vec2 size) {
    Object* o = scene().CreateObject(name, parent ? parent : canvasObject);
    auto* rt = o->AddComponent<RectTransform>();
    if (!parent || parent == canvasObject) {
      rt->anchorMin = rt->anchorMax = {0, 0};  // from the screen's bottom-left corner
    }
    rt->anchoredPosition = center;
    rt->sizeDelta = size;
    return o;
  }
  Image* MakeImage(const std::string& name, Object* parent, Vec2 center, Vec2 size) {
    return MakeRect(name, parent, center, size)->AddComponent<Image>();
  }
  Button* MakeButton(const std::string& name, Object* parent, Vec2 center, Vec2 size) {
    Object* o = MakeRect(name, parent, center, size);
    o->AddComponent<Image>();
    return o->AddComponent<Button>();
  }

  void Press(Vec2 p, int finger = -1) {
    backend().PointerDown(p, finger);
    RunFrames(1);
  }
  void Move(Vec2 p, int finger = -1) {
    backend().PointerMove(p, finger);
    RunFrames(1);
  }
  void Release(Vec2 p, int finger = -1) {
    backend().PointerUp(p, finger);
    RunFrames(1);
  }
  void Click(Vec2 p, int finger = -1) {
    Press(p, finger);
    Release(p, finger);
  }
  EventSystem& events() { return *EventSystem::Of(scene()); }

  Object* canvasObject = nullptr;
  Canvas* canvas = nullptr;
};

}  // namespace uitest
