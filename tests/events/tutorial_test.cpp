// The tutorial's steps: opened by any car tagged "Player", again at every entry, pausing the game
// until closed, and remembered in the profile.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Button.h"
#include "game/events/Register.h"
#include "game/events/Tutorial.h"
#include "game/shell/ProfileStore.h"
#include "platform/countdown/Register.h"
#include "platform/traffic/Register.h"
#include "platform/vehicle/Register.h"
#include "tests/support/TestSupport.h"

namespace {

class TutorialTest : public testsupport::EngineTest {
 protected:
  void Register() override {
    EngineTest::Register();
    platform::RegisterVehicleComponents();
    platform::RegisterCountdownComponents();
    platform::RegisterTrafficComponents();
    game::RegisterEvents();
  }
  void SetUp() override {
    EngineTest::SetUp();
    game::ProfileStore::WriteInt("tutorial_step_number", 4);
    auto* ui = scene().CreateObject("tutorialUI")->AddComponent<game::TutorialUI>();
    background = scene().CreateObject("background");
    background->SetActive(false);
    ui->background = engine::Ref<engine::Object>(background);
    for (int i = 0; i < 3; ++i) {
      auto* panel = scene().CreateObject("Step " + std::to_string(i));
      auto* popup = panel->AddComponent<game::TutorialUiPopup>();
      auto* close = scene().CreateObject("ClosePopup", panel)->AddComponent<engine::Button>();
      popup->closePopupButton = engine::Ref<engine::Button>(close);
      popup->background = engine::Ref<engine::Object>(background);
      ui->tutorialStepsUIs.emplace_back(panel);
    }
    this->ui = ui;
    master = scene().CreateObject("tutorialMaster")->AddComponent<game::TutorialMaster>();
    master->tutorialUI = engine::Ref<game::TutorialUI>(ui);
    RunFrames(1);  // the panels bind their buttons, then start hidden as a designer leaves them
    for (auto& p : ui->tutorialStepsUIs) p->SetActive(false);
  }
  game::TutorialCheckpointTrigger* Trigger(game::TutorialCheckpointTrigger::ActionType type, int step) {
    auto* t = scene().CreateObject("Trigger")->AddComponent<game::TutorialCheckpointTrigger>();
    t->tutorialMaster = engine::Ref<game::TutorialMaster>(master);
    t->actionType = type;
    t->tutorialPopupNumber = step;
    return t;
  }
  engine::Collider& Car(const std::string& tag) {
    auto* o = scene().CreateObject("Car Collider");
    o->SetTag(tag);
    return *o->AddComponent<engine::BoxCollider>();
  }
  engine::Object* background = nullptr;
  game::TutorialUI* ui = nullptr;
  game::TutorialMaster* master = nullptr;
};

TEST_F(TutorialTest, AStepPausesUntilClosedAndOpensAgainAtEveryEntry) {
  EXPECT_EQ(ui->tutorialStepNumber, 4) << "read from the profile on start";
  auto* opener = Trigger(game::TutorialCheckpointTrigger::ActionType::PopupOpener, 2);
  engine::Collider& car = Car("Player");
  opener->OnTriggerEnter(car);
  EXPECT_EQ(engine::Time::timeScale(), 0);
  EXPECT_TRUE(ui->tutorialStepsUIs[2]->activeSelf());
  EXPECT_TRUE(background->activeSelf());
  EXPECT_EQ(game::ProfileStore::ReadInt("tutorial_step_number"), 2);

  ui->tutorialStepsUIs[2]->children()[0]->GetComponent<engine::Button>()->Press();
  EXPECT_EQ(engine::Time::timeScale(), 1);
  EXPECT_FALSE(ui->tutorialStepsUIs[2]->activeSelf());
  EXPECT_FALSE(background->activeSelf());

  opener->OnTriggerEnter(car);
  EXPECT_TRUE(ui->tutorialStepsUIs[2]->activeSelf()) << "no memory of earlier passes";
  EXPECT_EQ(engine::Time::timeScale(), 0);
}

TEST_F(TutorialTest, OnlyOpenersOpenAndOnlyForCarsTaggedPlayer) {
  Trigger(game::TutorialCheckpointTrigger::ActionType::Validator, 1)->OnTriggerEnter(Car("Player"));
  Trigger(game::TutorialCheckpointTrigger::ActionType::PopupOpener, 1)->OnTriggerEnter(Car("Untagged"));
  EXPECT_FALSE(ui->tutorialStepsUIs[1]->activeSelf());
  EXPECT_EQ(engine::Time::timeScale(), 1);
  // A step with no panel is an error line, not an index past the list; the pause still holds.
  Trigger(game::TutorialCheckpointTrigger::ActionType::PopupOpener, 7)->OnTriggerEnter(Car("Player"));
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "Tutorial step 7 has no panel"));
}

}  // namespace
