#pragma once
// The entry scene: marks the tutorial as ended, loads the garage in the background behind a
// progress bar and waits for a tap on the play button to switch to it.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace game {

// The entry scene's loading panel; the controller drives it.
class LoadingCanvasController : public engine::Component {
 public:
  engine::Ref<engine::Slider> loadingBar;  // range 0..100
  engine::Ref<engine::Text> loadingText;

  static void Describe(engine::Fields<LoadingCanvasController>& f);
};

class EntrySceneController : public engine::Component {
 public:
  engine::Ref<engine::Button> playButton;              // hidden until the load is nearly done
  engine::Ref<LoadingCanvasController> loadingCanvas;  // inactive until the load starts
  std::shared_ptr<engine::AsyncOperation> asyncOperation;

  void OnStart() override;
  void SetButtonActions();
  void PrepareProgress();
  engine::Sequence LoadSceneAsync(std::string sceneName);
  void NextScene();

  static void Describe(engine::Fields<EntrySceneController>& f);
};

}  // namespace game
