#pragma once
// Transparency and interaction of a subtree: alpha multiplies the drawing of this object and
// its descendants (groups multiply along the way up, until one ignores its parents);
// interactable false makes every selectable below refuse input; blocksRaycasts false lets the
// pointer pass through everything below.
#include "engine/core/Component.h"

namespace engine {

template <class T>
class Fields;

class CanvasGroup : public Component {
 public:
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  bool ignoreParentGroups = false;

  static void Describe(Fields<CanvasGroup>& f);
};

// The combined effect of the enabled groups on o and above it.
struct GroupState {
  float alpha = 1;
  bool interactable = true;
  bool blocksRaycasts = true;
  const CanvasGroup* refusingInteraction = nullptr;  // the nearest group with interactable off
  const CanvasGroup* blockingRaycasts = nullptr;     // the nearest group with blocksRaycasts off
};
GroupState GroupStateOf(const Object& o);

}  // namespace engine
