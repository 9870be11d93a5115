#pragma once
// Components that live on loading-screen scenes and read the loading-screen service.
#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace game {

// Holds the target until the player presses something after it is ready.
class PressAnyKeyToContinue : public engine::Component {
 public:
  engine::Ref<engine::Text> text;  // the label on the same object
  bool sceneIsReady = false;

  void OnStart() override;
  void OnFrame() override;

  static void Describe(engine::Fields<PressAnyKeyToContinue>& f);

 private:
  void ShowReady();
};

// Shows the service's progress on the slider of the same object.
class ProgressBar : public engine::Component {
 public:
  engine::Ref<engine::Slider> slider;

  void OnStart() override;
  void OnFrame() override;

  static void Describe(engine::Fields<ProgressBar>& f);
};

}  // namespace game
