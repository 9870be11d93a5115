// The events placed in the city: the drag race's holds, popup and finish; the parking ladder's
// containment, pay and popups; the speed cameras' shared level. Cars are bare controllers with a
// local-car marker and a "Player" collider child, as the car builder gives them.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "game/events/DragRace.h"
#include "game/events/Parking.h"
#include "game/events/SpeedCamera.h"
#include "game/map/NavigatorPlayer.h"
#include "game/shell/PopupManager.h"
#include "game/shell/ProfileStore.h"
#include "game/world/Teleporters.h"
#include "platform/countdown/CountdownTimer.h"
#include "platform/vehicle/VehicleController.h"
#include "tests/support/TestSupport.h"

namespace {

using game::ProfileStore;

// Shared ground for the three event fixtures: a canvas, a builder for bare cars and a switch for
// the game mode. The tests call the events' own entry points by hand instead of driving cars into
// triggers.
class CityEventsTest : public testsupport::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    scene().CreateObject("Canvas")->AddComponent<engine::Canvas>();  // where popups go
  }
  // Plain pointers to components on objects made in the test's scene; they are for use within one
  // test only.
  struct Car {
    platform::VehicleController* controller;
    game::NavigatorPlayer* marker;
    engine::BoxCollider* collider;
  };
  // The controller and the marker sit on the root while the tagged collider sits on a child. An
  // event that is handed the collider must therefore climb to the parent to learn whose car it is
  // and how fast it goes.
  Car MakeCar(const std::string& name, bool mine) {
    auto* root = scene().CreateObject(name);
    auto* vc = root->AddComponent<platform::VehicleController>();
    vc->externalController = true;  // nobody's keys: the test writes what the car reads
    auto* marker = root->AddComponent<game::NavigatorPlayer>();
    marker->isMine = mine;
    auto* body = scene().CreateObject("Collider", root);
    body->SetTag("Player");
    auto* box = body->AddComponent<engine::BoxCollider>();
    // The parking test depends on these sizes: in a spot 6 long, a centred car 4.5 long has 0.75
    // to spare at each end.
    box->size = engine::Vec3(2, 1.5f, 4.5f);
    return {vc, marker, box};
  }
  // The mode lives in the profile store, so a test can change it halfway and the events that
  // follow see the new value.
  static void Online() { ProfileStore::WriteText("game_mode", "multi"); }
  static void Alone() { ProfileStore::WriteText("game_mode", "single"); }
};

// ---- drag race ---------------------------------------------------------------------------

class DragRaceTest : public CityEventsTest {
 protected:
  void SetUp() override {
    CityEventsTest::SetUp();
    auto* o = scene().CreateObject("DragRaceManager");
    // Sits on the manager's own object and is not handed over through a field, unlike the
    // references the finish line gets below.
    countdown = o->AddComponent<platform::CountdownTimer>();
    countdown->duration = 3;
    manager = o->AddComponent<game::DragRaceManager>();
    auto* line = scene().CreateObject("Drag Finish Line");
    finish = line->AddComponent<game::DragRaceFinishline>();
    auto* holder = scene().CreateObject("RaceClock");
    // The clock and its text are both children of "RaceClock", so hiding that holder hides the
    // whole display.
    clock = scene().CreateObject("raceTimer", holder)->AddComponent<platform::CountdownTimer>();
    // This clock counts up, and 600 leaves far more room than the one second the test races for.
    clock->countDown = false;
    clock->duration = 600;
    clock->format = platform::CountdownTimer::Format::SecondsTenths;
    clock->text = engine::Ref<engine::Text>(scene().CreateObject("Time", holder)->AddComponent<engine::Text>());
    finish->raceTimer = engine::Ref<platform::CountdownTimer>(clock);
    finish->dragManager = engine::Ref<game::DragRaceManager>(manager);
    // One frame lets the new components start before a test calls into them.
    RunFrames(1);
  }
  game::DragRaceInfoPopup* InfoPopup() { return game::PopupManager::Instance().Cached<game::DragRaceInfoPopup>(); }
  // The popup may not have been made yet, so null counts as not shown.
  bool InfoShown() { return InfoPopup() && InfoPopup()->object().activeSelf(); }
  platform::CountdownTimer* countdown = nullptr;
  platform::CountdownTimer* clock = nullptr;
  game::DragRaceManager* manager = nullptr;
  game::DragRaceFinishline* finish = nullptr;
};

// Follows one whole solo race: arrival, brake hold, start, crossing the line and the reset for the
// next race.
TEST_F(DragRaceTest, AloneTheCountdownStartsAtOnceAndTheCarIsHeldUntilItEnds) {
  Alone();
  Car car = MakeCar("Player Car", true);
  // Passes the collider's child object, not the car's root.
  manager->Notify(car.collider->object());
  EXPECT_TRUE(countdown->isCounting);
  EXPECT_FALSE(InfoShown());
  EXPECT_TRUE(manager->applyBrake);
  for (int step = 0; step < 3; ++step) {
    car.controller->handbrakeInput = 0;  // whatever else writes it, the hold wins every step
    RunFrames(3);
    EXPECT_EQ(car.controller->handbrakeInput, 1);
  }
  manager->StartRace();  // the countdown's end event, as the scene binds it
  // Zero must now survive three frames, which shows that the manager has stopped writing the
  // handbrake.
  car.controller->handbrakeInput = 0;
  RunFrames(3);
  EXPECT_EQ(car.controller->handbrakeInput, 0) << "released when the race starts";
  EXPECT_EQ(manager->currantRaceState, game::RaceState::Started);
  // A third arrival while started is listed; the finish empties the list again.
  Car late = MakeCar("Late Car", false);
  manager->Notify(late.collider->object());
  EXPECT_EQ(manager->players.size(), 2u);

  // A value that a float holds exactly, so the two decimals in the result text cannot differ by
  // rounding.
  car.controller->speed = 187.25f;
  // The test starts the clock itself; crossing the line must stop it and add the speed to its
  // text.
  clock->StartTimer();
  RunSeconds(1);
  finish->OnTriggerEnter(*car.collider);
  EXPECT_FALSE(clock->isCounting);
  EXPECT_NE(clock->text->text.find(" @ 187.25 km/h"), std::string::npos) << clock->text->text;
  // Emptying the list and going back to the waiting state belong together: the next car to arrive
  // then counts as the first again.
  EXPECT_TRUE(manager->players.empty());
  EXPECT_EQ(manager->currantRaceState, game::RaceState::WaintingForPlayer);
  // The extra 0.2 seconds is a margin over the five-second delay.
  RunSeconds(5.2);
  EXPECT_FALSE(clock->text->object().parent()->activeSelf()) << "five seconds later the clock's display hides";
}

// Only the first local car gets the choice. Choosing to wait keeps the popup open, and it is the
// second arrival that closes it and starts the countdown, even when that car is remote.
TEST_F(DragRaceTest, OnlineTheFirstLocalCarIsOfferedSoloOrWaitAndASecondCarStartsTheCountdown) {
  Online();
  Car mine = MakeCar("My Car", true);
  manager->Notify(mine.collider->object());
  ASSERT_TRUE(InfoShown());
  EXPECT_EQ(InfoPopup()->Title->text, "DRAG RACE INFO");
  EXPECT_FALSE(countdown->isCounting);
  InfoPopup()->WaitForOthersButton->Press();
  EXPECT_FALSE(InfoPopup()->WaitForOthersButton->object().activeSelf()) << "waiting only hides its button";
  EXPECT_TRUE(InfoShown());

  Car other = MakeCar("Their Car", false);
  manager->Notify(other.collider->object());
  EXPECT_FALSE(InfoShown()) << "the second car closes the popup";
  EXPECT_TRUE(countdown->isCounting);
  // The remote car crossing the line changes nothing here.
  finish->OnTriggerEnter(*other.collider);
  // Both cars are still listed, whereas a local car crossing the line empties the list.
  EXPECT_EQ(manager->players.size(), 2u);
}

TEST_F(DragRaceTest, PlaySoloStartsTheCountdownAndARemoteCarFirstShowsNoPopup) {
  Online();
  Car mine = MakeCar("My Car", true);
  manager->Notify(mine.collider->object());
  ASSERT_TRUE(InfoShown());
  InfoPopup()->PlaySoloButton->Press();
  EXPECT_TRUE(countdown->isCounting);
  EXPECT_FALSE(InfoShown());

  // Clears the first half of the test, so that the remote car really is the first to arrive.
  manager->ResetState();
  Car theirs = MakeCar("Their Car", false);
  manager->Notify(theirs.collider->object());
  EXPECT_FALSE(InfoShown()) << "a remote car registers without a popup";
  // Called by hand with only the remote car listed, to reach the branch that gives up when no
  // local car takes part.
  manager->StartCountdown();
  EXPECT_TRUE(manager->players.empty()) << "no local car among them: the manager resets";
  // The contract's other two slots are not this event's: an error line each, nothing thrown.
  manager->NextLevel();
  manager->BackToFreeDrive();
  EXPECT_EQ(engine::Log::Count(engine::LogLevel::Error, "is not implemented"), 2u);
}

// ---- parking -------------------------------------------------------------------------------

class ParkingTest : public CityEventsTest {
 protected:
  // Builds two levels but puts a spot and a hold timer only in level 0. The second level is there
  // to show that going back to free driving switches off more than the current one.
  void SetUp() override {
    CityEventsTest::SetUp();
    manager = scene().CreateObject("ParkingLevelsManager")->AddComponent<game::ParkingLevelsManager>();
    for (int i = 0; i < 2; ++i) {
      auto* level = scene().CreateObject("Parking Level " + std::to_string(i));
      manager->levels.emplace_back(level->AddComponent<game::ParkingLevel>());
    }
    // As a child of the level, the spot is switched off and on together with it, and so is the
    // timer below it.
    auto* spotObj = scene().CreateObject("Spot", &manager->levels[0]->object());
    auto* box = spotObj->AddComponent<engine::BoxCollider>();
    box->isTrigger = true;
    // Against a car of 2 by 1.5 by 4.5, this leaves 0.5 on either side and 0.75 at either end when
    // the car is centred.
    box->size = engine::Vec3(3, 3, 6);
    auto* holder = scene().CreateObject("Hold", spotObj);
    timer = holder->AddComponent<platform::CountdownTimer>();
    timer->duration = 3;
    timer->startAgainAfterEnd = false;
    // Together with the line above, this keeps a finished hold finished while the car stays.
    // OnTriggerStay comes again and again, and would otherwise begin a new hold and a new win.
    timer->endHoldsUntilRearm = true;
    manager->levels[0]->timer = engine::Ref<platform::CountdownTimer>(timer);
    // The text has a container of its own, so hiding the display does not switch off the object
    // that carries the timer.
    auto* display = scene().CreateObject("HoldDisplay", holder);
    timer->text = engine::Ref<engine::Text>(scene().CreateObject("Time", display)->AddComponent<engine::Text>());
    timer->textContainer = engine::Ref<engine::Object>(display);
    spot = spotObj->AddComponent<game::ParkingSpot>();
    // The level and the spot share this one timer: the spot runs the hold, and the level's
    // reference is set to the same one.
    spot->timer = engine::Ref<platform::CountdownTimer>(timer);
    RunFrames(1);
  }
  game::ParkingLevelsManager* manager = nullptr;
  game::ParkingSpot* spot = nullptr;
  platform::CountdownTimer* timer = nullptr;
};

TEST_F(ParkingTest, TheHoldRunsOnlyWhileTheCarLiesWhollyInsideTheSpot) {
  Alone();
  Car car = MakeCar("Player Car", true);
  car.collider->object().transform().SetPosition({0, 0, 0});
  spot->OnTriggerStay(*car.collider);
  EXPECT_TRUE(spot->carInside());
  EXPECT_TRUE(timer->isCounting);
  RunSeconds(1);
  // No frame runs between this reading and the next, so equal values show that the repeated call
  // did not set the hold back to 3 seconds.
  float held = timer->currentTime;
  spot->OnTriggerStay(*car.collider);
  EXPECT_FLOAT_EQ(timer->currentTime, held) << "counting goes on, not from the start";
  // Poking out by a few centimetres stops and resets the hold and hides its display.
  car.collider->object().transform().SetPosition({0, 0, 0.8f});
  // At z 0.8 the car's front reaches 0.8 + 2.25 = 3.05, while the spot ends at 3, so five
  // centimetres stick out.
  spot->OnTriggerStay(*car.collider);
  EXPECT_FALSE(spot->carInside());
  EXPECT_FALSE(timer->isCounting);
  EXPECT_FLOAT_EQ(timer->currentTime, timer->duration);
  EXPECT_FALSE(timer->container()->activeSelf());

  // A remote car never starts nor resets it.
  Online();
  Car theirs = MakeCar("Their Car", false);
  car.collider->object().transform().SetPosition({0, 0, 0});
  spot->OnTriggerStay(*car.collider);
  // The local car is back inside and its hold runs again; without that, the remote check below
  // would prove nothing.
  ASSERT_TRUE(timer->isCounting);
  // At z 9 this car spans 6.75 to 11.25, wholly outside the spot. A local car there would reset
  // the hold.
  theirs.collider->object().transform().SetPosition({0, 0, 9});
  spot->OnTriggerStay(*theirs.collider);
  EXPECT_TRUE(timer->isCounting);
}

// The city binds the hold's end to LevelWin; a level pays once a visit, a visit lasting from the
// level's switch-on to the way back to free driving, however often the car leaves and returns.
TEST_F(ParkingTest, ALevelPaysOnceAVisit) {
  Alone();
  ProfileStore::WriteInt("money", 0);
  // The listener holds a Ref and tests it before use, so a timer that ends after the manager is
  // gone does nothing.
  engine::Ref<game::ParkingLevelsManager> m(manager);
  timer->onCountdownEnd.AddListener([m] {
    if (m) m->LevelWin();
  });
  Car car = MakeCar("Player Car", true);
  // Stands in for physics: one stay call before each frame, at 60 frames a second. Four seconds
  // make 240 calls, and 3.3 seconds go just past the 3-second hold.
  auto holdFor = [&](double seconds) {
    for (int i = 0; i < int(seconds * 60); ++i) {
      spot->OnTriggerStay(*car.collider);
      RunFrames(1);
    }
  };
  holdFor(3.3);
  EXPECT_EQ(ProfileStore::ReadInt("money"), 1000);
  EXPECT_TRUE(timer->ended());
  holdFor(4);
  EXPECT_EQ(ProfileStore::ReadInt("money"), 1000) << "staying in the spot wins nothing more";
  // At z 5 the car spans 2.75 to 7.25 and so pokes out past the spot's end at 3.
  car.collider->object().transform().SetPosition({0, 0, 5});
  spot->OnTriggerStay(*car.collider);
  EXPECT_FALSE(timer->container()->activeSelf());
  car.collider->object().transform().SetPosition({0, 0, 0});
  // Longer than a full hold, so a timer that had rearmed on the way back in would have paid by
  // now.
  holdFor(4);
  EXPECT_EQ(ProfileStore::ReadInt("money"), 1000) << "nor leaving it and coming back";
  EXPECT_FALSE(timer->isCounting);

  // Switches the level off, which makes the next line a real switch-on and so the start of a new
  // visit.
  manager->BackToFreeDrive();
  manager->levels[0]->object().SetActive(true);  // the level's button in the parking offer
  EXPECT_FALSE(timer->ended());
  // The car never left the spot, so the new visit alone allows the second payment.
  holdFor(3.3);
  EXPECT_EQ(ProfileStore::ReadInt("money"), 2000) << "a new visit pays again";
}

TEST_F(ParkingTest, AWinPays1000AndItsPopupLeadsOnOrBackToFreeDriving) {
  // Starting from 500 shows that the reward is added to the balance: 500 + 1000 = 1500.
  ProfileStore::WriteInt("money", 500);
  manager->LevelWin();
  EXPECT_EQ(ProfileStore::ReadInt("money"), 1500);
  auto* win = game::PopupManager::Instance().Cached<game::LevelWinPopup>();
  ASSERT_NE(win, nullptr);
  ASSERT_TRUE(win->object().activeSelf());
  win->NextLevel->Press();
  EXPECT_FALSE(win->object().activeSelf());
  auto* offer = game::PopupManager::Instance().Cached<game::ParkingTeleporterPopup>();
  ASSERT_NE(offer, nullptr);
  EXPECT_TRUE(offer->object().activeSelf()) << "the next level reopens the parking offer";
  EXPECT_TRUE(manager->levels[0]->object().activeSelf()) << "the current level stays on";

  // Pays again although the level never went off: LevelWin itself does not limit the wins, the
  // timer's held end does. The same popup object is shown again, so `win` is still good to use.
  manager->LevelWin();
  EXPECT_EQ(ProfileStore::ReadInt("money"), 2500);
  win->CloseButton->Press();
  EXPECT_FALSE(win->object().activeSelf());
  for (auto& level : manager->levels) EXPECT_FALSE(level->object().activeSelf()) << "free driving: every level off";
}

// ---- speed cameras -------------------------------------------------------------------------

class SpeedCameraTest : public CityEventsTest {
 protected:
  // Builds a camera with its own speed sign and its own reward text. The text goes under the
  // canvas made in SetUp and starts switched off, so a test can see the camera switch it on.
  game::SpeedCamera* Camera(const std::string& name) {
    auto* o = scene().CreateObject(name);
    o->AddComponent<engine::BoxCollider>()->isTrigger = true;
    auto* cam = o->AddComponent<game::SpeedCamera>();
    cam->SpeedText = engine::Ref<engine::WorldText>(scene().CreateObject("SpeedText", o)->AddComponent<engine::WorldText>());
    auto* coins = scene().CreateObject("textCoins", scene().Find("Canvas"));
    coins->AddComponent<engine::CanvasGroup>();
    cam->textCoins = engine::Ref<engine::Text>(coins->AddComponent<engine::Text>());
    coins->SetActive(false);
    return cam;
  }
};

TEST_F(SpeedCameraTest, PassesPayByTheSharedLevelAndRaiseIt) {
  Alone();
  game::SpeedCamera* first = Camera("Speed Camera 0");
  game::SpeedCamera* second = Camera("Speed Camera 1");
  // The cameras read the shared level when they start, so both signs are set from level 0 here.
  RunFrames(1);
  EXPECT_EQ(first->SpeedText->text, "100 km/h");
  Car car = MakeCar("Player Car", true);
  car.controller->speed = 99.9f;
  first->OnTriggerEnter(*car.collider);
  EXPECT_EQ(ProfileStore::ReadInt("money"), 0) << "99.9 km/h does not count";
  // Exactly the speed on the sign is enough; the limit itself counts as a pass.
  car.controller->speed = 100;
  first->OnTriggerEnter(*car.collider);
  EXPECT_EQ(ProfileStore::ReadInt("money"), 3000);
  EXPECT_EQ(ProfileStore::ReadInt("SpeedCameraLevel"), 1);
  EXPECT_EQ(first->SpeedText->text, "110 km/h");
  EXPECT_EQ(first->textCoins->text, "+3000");
  EXPECT_TRUE(first->textCoins->object().activeSelf());
  // The second camera read level 0 on start: it still asks 100 and pays with the level of now.
  EXPECT_EQ(second->SpeedText->text, "100 km/h");
  second->OnTriggerEnter(*car.collider);
  // 3000 from the first camera and 3100 from the second: the car only had to reach the second's
  // old 100 km/h, but the reward follows level 1.
  EXPECT_EQ(ProfileStore::ReadInt("money"), 6100);
  EXPECT_EQ(ProfileStore::ReadInt("SpeedCameraLevel"), 2);
  RunSeconds(4.2);
  EXPECT_FALSE(first->textCoins->object().activeSelf()) << "the reward shows four seconds";
  // A remote car never counts.
  Online();
  Car theirs = MakeCar("Their Car", false);
  // Far above what either camera asks, so being remote is the only reason left for not paying.
  theirs.controller->speed = 300;
  first->OnTriggerEnter(*theirs.collider);
  EXPECT_EQ(ProfileStore::ReadInt("money"), 6100);
}

TEST_F(SpeedCameraTest, LevelsSetTheSpeedToBeatAndTheReward) {
  struct Case {
    int level, speed, reward;
  };
  // Both scales are straight lines: 10 km/h and 100 money more for each level. Level 3 gives 100 +
  // 30 = 130 km/h and 3000 + 300 = 3300.
  for (const Case& c : {Case{0, 100, 3000}, Case{1, 110, 3100}, Case{3, 130, 3300}, Case{5, 150, 3500}, Case{10, 200, 4000}}) {
    EXPECT_EQ(game::SpeedCamera::SpeedFor(c.level), c.speed);
    EXPECT_EQ(game::SpeedCamera::RewardFor(c.level), c.reward);
  }
  // Written before the camera is made, because the camera takes its speed from the stored level
  // when it starts.
  ProfileStore::WriteInt("SpeedCameraLevel", 3);
  game::SpeedCamera* cam = Camera("Speed Camera");
  RunFrames(1);
  Alone();
  Car car = MakeCar("Player Car", true);
  car.controller->speed = 130;
  cam->OnTriggerEnter(*car.collider);
  EXPECT_EQ(ProfileStore::ReadInt("money"), 3300);
  // The pass raised the level from 3 to 4, and the camera that was passed updates its own sign at
  // once.
  EXPECT_EQ(cam->SpeedText->text, "140 km/h");
}

}  // namespace
