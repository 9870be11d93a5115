#pragma once
// The tutorial: triggers along a route open numbered step panels over a darkened background and
// pause the game until the player closes the panel; the last step shown is kept in the profile.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/physics/ContactListener.h"
#include "engine/ui/Button.h"

namespace game {

class TutorialUI : public engine::Component {
 public:
  engine::Ref<engine::Object> background;
  std::vector<engine::Ref<engine::Object>> tutorialStepsUIs;
  int32_t tutorialStepNumber = 0;

  void OnStart() override;
  void ShowTutorialStepNumber(int32_t number);

  static void Describe(engine::Fields<TutorialUI>& f);
};

class TutorialMaster : public engine::Component {
 public:
  engine::Ref<TutorialUI> tutorialUI;

  void OpenPopup(int32_t uiId);

  static void Describe(engine::Fields<TutorialMaster>& f);
};

class TutorialCheckpointTrigger : public engine::Component, public engine::ContactListener {
 public:
  enum class ActionType : int32_t { Validator = 0, PopupOpener = 1 };

  engine::Ref<TutorialMaster> tutorialMaster;
  ActionType actionType = ActionType::Validator;
  int32_t tutorialPopupNumber = 0;

  void OnTriggerEnter(engine::Collider& other) override;

  static void Describe(engine::Fields<TutorialCheckpointTrigger>& f);
};

class TutorialUiPopup : public engine::Component {
 public:
  engine::Ref<engine::Button> closePopupButton;
  engine::Ref<engine::Object> background;

  void OnStart() override;
  void ClosePopup();

  static void Describe(engine::Fields<TutorialUiPopup>& f);
};

// Marks the spawn points of the tutorial; the spawner looks for it.
class TutorialSpawnPoints : public engine::Component {};

}  // namespace game
