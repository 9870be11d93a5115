/*
 * Describes a group's fields for reflection and folds the enabled groups from an object upwards
 * into one state.
 */
#include "engine/ui/CanvasGroup.h"

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"

namespace engine {

void CanvasGroup::Describe(Fields<CanvasGroup>& f) {
  f.Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts)
      .Field("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
}

GroupState GroupStateOf(const Object& o) {
  GroupState s;
  for (const Object* p = &o; p; p = p->parent()) {
    const CanvasGroup* g = p->GetComponent<CanvasGroup>();
    if (!g || !g->enabled()) continue;
    s.alpha *= g->alpha;
    // Walking upwards, the first refusal found is the nearest, and later ones must not replace it.
    if (!g->interactable && s.interactable) {
      s.interactable = false;
      s.refusingInteraction = g;
    }
    if (!g->blocksRaycasts && s.blocksRaycasts) {
      s.blocksRaycasts = false;
      s.blockingRaycasts = g;
    }
    // Tested last, so a group that ignores its parents still counts itself.
    if (g->ignoreParentGroups) break;
  }
  return s;
}

}  // namespace engine
