#pragma once
// The immediate-mode GUI pass: OnGui runs once per GUI event of the frame.
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class GuiEventType { Layout, MouseDown, MouseDrag, MouseUp, Repaint };

struct GuiEvent {
  GuiEventType type = GuiEventType::Repaint;
  Vec2 mousePosition{0, 0};  // GUI coordinates: pixels, origin top-left
  int button = 0;
};

class GuiPass {
 public:
  static const GuiEvent& current();
  static bool inPass();
  // The events of this frame, in order: Layout, pointer events in the order they happened, Repaint.
  static std::vector<GuiEvent> FrameEvents();
};

}  // namespace engine
