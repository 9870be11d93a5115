// The city's events drawn in a real window, as a new player meets them: a tutorial step's panel
// over the darkened city, the drag strip's start countdown, the parking win popup and a speed
// camera's sign. DRIVE_TEST_SCREENSHOTS=<folder> keeps the pictures.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Text.h"
#include "game/events/DragRace.h"
#include "game/world/CarSpawn.h"
#include "game/world/Teleporters.h"
#include "platform/countdown/CountdownTimer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/GameWindow.h"

using namespace engine;

namespace {

class EventsWindow : public testsupport::GameWindowTest {
 protected:
  // Long waits in tenths of a second: the software renderer draws each frame of the city slowly.
  void Seconds(double s) {
    for (long i = std::lround(s * 10); i > 0; --i) engine_->Frame(0.1);
  }
  Object* Car() {
    Object* o = Find("DriveCanvas Online");
    return o ? o->GetComponent<game::SpawnSinglePlayer>()->spawnedCar.Get() : nullptr;
  }
  // The car moved, at rest, the way the teleport gates move it.
  void Put(Vec3 at, float heading) {
    Object* mark = ActiveScene().CreateObject("Mark");
    mark->transform().SetPositionAndRotation(at, AngleAxis(heading, kUp));
    Find("Drag Teleporter")->GetComponent<game::TeleportDestination>()->ToSpawnpoint(*mark);
    Destroy(mark);
  }
  static Object* Any(const std::string& path) {
    for (auto& o : ActiveScene().objects())
      if (o->IsAlive() && o->Path() == path) return o.get();
    return nullptr;
  }
};

TEST_F(EventsWindow, TheTutorialTheDragCountdownTheParkingWinAndACameraSign) {
  // A new player's first drive: the tutorial's car on its route.
  SceneManager::LoadScene("Drive City");
  for (int i = 0; i < 120 && !Car(); ++i) Frames(1);
  ASSERT_TRUE(Car());
  Frames(2);
  Put({-1066, 0, -1204}, 90);
  Seconds(0.5);
  Object* step = Any("DriveCanvas Online/Tutorial/Step 0");
  ASSERT_TRUE(step && step->activeInHierarchy());
  EXPECT_EQ(Time::timeScale(), 0);
  Frames(2);
  Keep("tutorial_step.png");
  // The panel's dark blue fills the middle of the screen.
  EXPECT_GT(Near(*backend_->ReadFrame(), 440, 300, 840, 340, {0.118f, 0.145f, 0.2f, 1}, 0.1f), 400 * 40 / 2);
  Any("DriveCanvas Online/Tutorial/Step 0/ClosePopup")->GetComponent<Button>()->Press();
  EXPECT_EQ(Time::timeScale(), 1);

  // The drag strip: teleported onto the first start spot, the countdown holds the car.
  Find("Drag Teleporter")->GetComponent<game::TeleportDestination>()->RandomTeleport();
  Seconds(0.6);
  auto* countdown = Find("DragRaceManager")->GetComponent<platform::CountdownTimer>();
  ASSERT_TRUE(countdown->isCounting);
  Object* shown = Any("DriveCanvas Online/DragCountdown");
  ASSERT_TRUE(shown && shown->activeInHierarchy());
  EXPECT_EQ(shown->FindChild("Time")->GetComponent<Text>()->text, "3");
  Keep("drag_countdown.png");
  Seconds(3);
  EXPECT_FALSE(shown->activeInHierarchy()) << "the countdown's last number leaves the screen";
  EXPECT_EQ(Find("DragRaceManager")->GetComponent<game::DragRaceManager>()->currantRaceState, game::RaceState::Started);

  // The first parking level, the car parked in its bay: the hold runs out and the level is won.
  Find("Parking Teleporter")->GetComponent<game::TeleportDestination>()->IndexTeleport(0);
  Frames(2);
  Object* spot = Any("Parking Levels/Parking Level 0/Spot");
  ASSERT_TRUE(spot);
  Put(spot->transform().position(), 0);
  Seconds(4);
  Object* win = Any("Canvas/LevelWinPopup(Clone)");
  if (!win)
    for (auto& o : ActiveScene().objects())
      if (o->IsAlive() && o->name() == "LevelWinPopup(Clone)") win = o.get();
  ASSERT_TRUE(win && win->activeInHierarchy());
  Keep("parking_win.png");
  win->FindChild("Window/BackToFreeDrive")->GetComponent<Button>()->Press();

  // A speed camera on the avenue z = 0, seen from its road: the sign asks 100 km/h.
  Put({-392, 0, 3.5f}, 270);
  Seconds(1);
  Keep("speed_camera_sign.png");
  EXPECT_EQ(Any("Speed Cameras/Speed Camera 1/SpeedText")->GetComponent<WorldText>()->text, "100 km/h");
}

}  // namespace
