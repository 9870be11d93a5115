#pragma once
// Clips the drawing and the pointer hits of its descendants to its own rect (on screen, the
// rect's bounding box; nested masks intersect). The mask's own graphic draws unless
// showMaskGraphic is off; hidden, it still takes pointer hits.
#include "engine/core/Component.h"

namespace engine {

template <class T>
class Fields;

class Mask : public Component {
 public:
  bool showMaskGraphic = true;

  static void Describe(Fields<Mask>& f);
};

}  // namespace engine
