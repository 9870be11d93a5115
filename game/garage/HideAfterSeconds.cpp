#include "game/garage/HideAfterSeconds.h"

#include "engine/core/Object.h"

namespace game {

void HideAfterSeconds::OnEnable() {
  // Shown again while still up: the notice stays for the full time from the latest showing.
  CancelInvoke(&HideAfterSeconds::Hide);
  Invoke(&HideAfterSeconds::Hide, seconds);
}

void HideAfterSeconds::Hide() { object().SetActive(false); }

void HideAfterSeconds::Describe(engine::Fields<HideAfterSeconds>& f) {
  f.Field("seconds", &HideAfterSeconds::seconds).Operation("Hide", &HideAfterSeconds::Hide);
}

}  // namespace game
