/*
 * Ties the shell's component classes to text names through the engine's reflection, in one
 * function that has to run before those names are looked up.
 */
#include "game/shell/SettingsScreen.h"
#include "game/shell/Register.h"

#include "engine/core/Reflect.h"
#include "game/shell/BasePopup.h"
#include "game/shell/EntrySceneController.h"
#include "game/shell/LoadingScreenWidgets.h"
#include "game/shell/MoneySystemGarage.h"
#include "game/shell/PopupManager.h"
#include "game/shell/SceneChange.h"
#include "game/shell/WaitActionPopup.h"

namespace game {
void RegisterShell() {
  using engine::RegisterComponent;
  // Each string repeats its class name exactly. A new shell component needs its header included
  // above and a line of its own here; renaming a class leaves its string as it was.
  RegisterComponent<EntrySceneController>("EntrySceneController");
  RegisterComponent<SettingsScreen>("SettingsScreen");
  RegisterComponent<LoadingCanvasController>("LoadingCanvasController");
  RegisterComponent<PressAnyKeyToContinue>("PressAnyKeyToContinue");
  RegisterComponent<ProgressBar>("ProgressBar");
  RegisterComponent<LoadingNext>("LoadingNext");
  RegisterComponent<Example>("Example");
  RegisterComponent<PopupManager>("PopupManager");
  RegisterComponent<BasePopup>("BasePopup");
  RegisterComponent<WaitActionPopup>("WaitActionPopup");
  RegisterComponent<MoneySystemGarage>("MoneySystemGarage");
}
}  // namespace game
