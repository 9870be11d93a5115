// The tutorial's steps: opened by any player's car tagged "Player" (a remote one too, never a
// traffic car), again at every entry, pausing the game until closed, and remembered in the
// profile; the drag race's start countdown waits out a pause and goes on after it.
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Button.h"
#include "game/events/DragRace.h"
#include "game/events/Tutorial.h"
#include "game/map/NavigatorPlayer.h"
#include "game/shell/ProfileStore.h"
#include "platform/countdown/CountdownTimer.h"
#include "platform/vehicle/CarBuilder.h"
#include "platform/vehicle/VehicleController.h"
#include "tests/support/TestSupport.h"

namespace {

class TutorialTest : public testsupport::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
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
  // A player's car as the spawner makes it: a controller and its marker on the root, the body's
  // collider on a child with the given tag.
  struct Car {
    platform::VehicleController* controller;
    engine::Collider* collider;
  };
  Car PlayerCar(const std::string& tag, bool mine = true) {
    auto* root = scene().CreateObject("Player Car");
    auto* vc = root->AddComponent<platform::VehicleController>();
    vc->externalController = true;
    root->AddComponent<game::NavigatorPlayer>()->isMine = mine;
    auto* o = scene().CreateObject("Collider", root);
    o->SetTag(tag);
    return {vc, o->AddComponent<engine::BoxCollider>()};
  }
  // A traffic car as the traffic system builds it: the car builder's "Player" collider, no
  // controller, no player's marker.
  engine::Collider& TrafficCar() {
    platform::CarBuild build;
    build.name = "Traffic Car 1";
    build.controller = false;
    build.sound = false;
    build.lights = false;
    engine::Object* car = platform::BuildCar(scene(), build);
    engine::Object* body = car->FindChild("Collider");
    EXPECT_EQ(body->tag(), "Player");
    return *body->GetComponent<engine::Collider>();
  }
  bool StepShown(int i) { return ui->tutorialStepsUIs[size_t(i)]->activeSelf(); }
  void Close(int i) { ui->tutorialStepsUIs[size_t(i)]->children()[0]->GetComponent<engine::Button>()->Press(); }

  engine::Object* background = nullptr;
  game::TutorialUI* ui = nullptr;
  game::TutorialMaster* master = nullptr;
};

TEST_F(TutorialTest, AStepPausesUntilClosedAndOpensAgainAtEveryEntry) {
  EXPECT_EQ(ui->tutorialStepNumber, 4) << "read from the profile on start";
  auto* opener = Trigger(game::TutorialCheckpointTrigger::ActionType::PopupOpener, 2);
  Car car = PlayerCar("Player");
  opener->OnTriggerEnter(*car.collider);
  EXPECT_EQ(engine::Time::timeScale(), 0);
  EXPECT_TRUE(StepShown(2));
  EXPECT_TRUE(background->activeSelf());
  EXPECT_EQ(game::ProfileStore::ReadInt("tutorial_step_number"), 2);
  // Paused: the scaled clock stands while frames go on.
  const double before = engine::Time::time();
  RunSeconds(2);
  EXPECT_DOUBLE_EQ(engine::Time::time(), before);

  Close(2);
  EXPECT_EQ(engine::Time::timeScale(), 1);
  EXPECT_FALSE(StepShown(2));
  EXPECT_FALSE(background->activeSelf());
  RunSeconds(1);
  EXPECT_GT(engine::Time::time(), before + 0.9);

  opener->OnTriggerEnter(*car.collider);
  EXPECT_TRUE(StepShown(2)) << "no memory of earlier passes";
  EXPECT_EQ(engine::Time::timeScale(), 0);
}

TEST_F(TutorialTest, OpenersOpenForPlayersCarsOnly) {
  using Action = game::TutorialCheckpointTrigger::ActionType;
  Trigger(Action::Validator, 1)->OnTriggerEnter(*PlayerCar("Player").collider);
  Trigger(Action::PopupOpener, 1)->OnTriggerEnter(*PlayerCar("Untagged").collider);
  // A traffic car carries the "Player" collider of the car builder but is nobody's car.
  Trigger(Action::PopupOpener, 1)->OnTriggerEnter(TrafficCar());
  EXPECT_FALSE(StepShown(1));
  EXPECT_EQ(engine::Time::timeScale(), 1);
  // A remote player's car opens it like the local one.
  game::ProfileStore::WriteText("game_mode", "multi");
  Trigger(Action::PopupOpener, 1)->OnTriggerEnter(*PlayerCar("Player", false).collider);
  EXPECT_TRUE(StepShown(1));
  EXPECT_EQ(engine::Time::timeScale(), 0);
  Close(1);
  // A step with no panel is an error line, not an index past the list; the pause still holds.
  Trigger(Action::PopupOpener, 7)->OnTriggerEnter(*PlayerCar("Player").collider);
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "Tutorial step 7 has no panel"));
  EXPECT_EQ(engine::Time::timeScale(), 0);
}

// The drag strip's start countdown as the city binds it: its end starts the race.
TEST_F(TutorialTest, TheDragCountdownWaitsOutAPauseAndEndsAfterIt) {
  game::ProfileStore::WriteText("game_mode", "single");
  auto* o = scene().CreateObject("DragRaceManager");
  auto* countdown = o->AddComponent<platform::CountdownTimer>();
  countdown->duration = 3;
  auto* manager = o->AddComponent<game::DragRaceManager>();
  engine::Ref<game::DragRaceManager> m(manager);
  countdown->onCountdownEnd.AddListener([m] {
    if (m) m->StartRace();
  });
  RunFrames(1);
  Car car = PlayerCar("Player");
  manager->Notify(car.collider->object());
  ASSERT_TRUE(countdown->isCounting);
  RunSeconds(1);

  // A traffic car through a step's trigger stops nothing.
  auto* opener = Trigger(game::TutorialCheckpointTrigger::ActionType::PopupOpener, 0);
  opener->OnTriggerEnter(TrafficCar());
  EXPECT_EQ(engine::Time::timeScale(), 1);
  // The player's own car opens the step: the countdown holds where it stood, the car stays held.
  opener->OnTriggerEnter(*car.collider);
  const float left = countdown->currentTime;
  EXPECT_NEAR(left, 2, 0.05);
  RunSeconds(10);
  EXPECT_FLOAT_EQ(countdown->currentTime, left);
  EXPECT_TRUE(countdown->isCounting);
  EXPECT_EQ(manager->currantRaceState, game::RaceState::WaintingForPlayer);
  // Closed, the countdown goes on from there and its end starts the race.
  Close(0);
  RunSeconds(left - 0.3);
  EXPECT_EQ(manager->currantRaceState, game::RaceState::WaintingForPlayer);
  car.controller->handbrakeInput = 0;
  RunSeconds(0.1);
  EXPECT_EQ(car.controller->handbrakeInput, 1) << "held every physics step until the end";
  RunSeconds(0.5);
  EXPECT_FALSE(countdown->isCounting);
  EXPECT_EQ(manager->currantRaceState, game::RaceState::Started);
  EXPECT_FALSE(manager->applyBrake);
}

}  // namespace
