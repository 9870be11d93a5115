// The garage screen (panels, canvases, dialogs, name, music, steering, achievements, links,
// quitting) and the garage camera's swipe orbit and wheel close-up.
#include <cmath>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Application.h"
#include "engine/core/Input.h"
#include "engine/render/Animator.h"
#include "engine/ui/RectTransform.h"
#include "game/garage/CameraRotate.h"
#include "game/garage/WheelsShop.h"
#include "platform/vehicle/MobileControls.h"
#include "platform/vehicle/VehicleSettings.h"
#include "platform/web/WebServices.h"
#include "tests/garage/GarageFixture.h"

namespace garagetest {
namespace {

using engine::Vec2;

TEST_F(GarageTest, OnePanelAtATimeWithItsHighlightAndTheArrowsHiddenWhileOpen) {
  OpenGarageAsReturningPlayer();
  // The pointer is fetched once and read after each press, because `working` is the flag that
  // tells whether a drag may turn the view.
  auto* orbit = Obj("Main Camera")->GetComponent<game::CameraRotate>();
  ASSERT_TRUE(Press("ShowPaint"));
  EXPECT_TRUE(Active("m_Color"));
  EXPECT_TRUE(Active("m_ColorH"));
  EXPECT_FALSE(Active("left_arrow"));
  EXPECT_FALSE(Active("right_arrow"));
  EXPECT_FALSE(orbit->working) << "dragging on the colours must not turn the view";

  // Opens a second panel without closing the first. The paint panel goes away here by being
  // replaced, not by its own tab, so the orbit flag it cleared is expected to stay false.
  ASSERT_TRUE(Press("ShowEngine"));
  EXPECT_TRUE(Active("m_Engine"));
  EXPECT_TRUE(Active("m_EngineH"));
  EXPECT_FALSE(Active("m_Color"));
  EXPECT_FALSE(Active("m_ColorH"));
  EXPECT_FALSE(Active("left_arrow"));
  EXPECT_FALSE(orbit->working) << "only the paint panel's own button restores the orbit";

  ASSERT_TRUE(Press("m_EngineH"));  // the lit tab closes its panel
  EXPECT_FALSE(Active("m_Engine"));
  EXPECT_FALSE(Active("m_EngineH"));
  EXPECT_TRUE(Active("left_arrow"));
  EXPECT_TRUE(Active("right_arrow"));

  // Paint is opened afresh because the switch to the engine panel bypassed its tab. Closing it
  // through `m_ColorH` is the route that has to set `working` again.
  ASSERT_TRUE(Press("ShowPaint"));
  ASSERT_TRUE(Press("m_ColorH"));
  EXPECT_TRUE(orbit->working);
}

TEST_F(GarageTest, ClosingTheRimsPanelPutsTheStoredSetBack) {
  OpenGarageAsReturningPlayer();
  // The car is already on show when these keys are written, so the test fits set 4 itself. The
  // profile then holds 4 as the chosen set, which is what closing the panel has to return to.
  SetInt("wheel_set_4", 1);
  SetInt("selected_wheels_for_car_0", 4);
  auto* fitter = ShownCar()->GetComponent<game::WheelsGarageController>();
  fitter->ChangeWheels(4);
  ASSERT_TRUE(Press("ShowRims"));
  ASSERT_TRUE(Press("SelectWheel 2"));
  EXPECT_EQ(fitter->GetCurrentWheelsId(), 2) << "previewed";
  // Set ids count from 0 and the object names from 1, so set 2 is `Wheel_03` and set 4 is
  // `Wheel_05`.
  EXPECT_EQ(fitter->FL->name(), "Wheel_03(Clone)");
  ASSERT_TRUE(Press("m_RimsH"));
  EXPECT_FALSE(Active("m_Rims"));
  EXPECT_EQ(fitter->GetCurrentWheelsId(), 4);
  EXPECT_EQ(fitter->FR->name(), "Wheel_05(Clone)");
}

TEST_F(GarageTest, TheTermsDialogStoresTheNameOnceAccepted) {
  OpenGarage();
  ASSERT_TRUE(Active("termAndGdprModal"));
  EXPECT_FALSE(ProfileStore::Contains("PlayerName")) << "nothing is stored before the player agrees";
  ASSERT_TRUE(Press("nameInput"));
  // Empties the field first, so that the stored name is exactly the three letters typed below.
  // Twelve presses are enough for a prefilled name of up to twelve characters; a longer one would
  // need a higher count.
  for (int i = 0; i < 12; ++i) {
    backend().PressKey(engine::Key::Backspace);
    // Frames run after each key so that one press is handled before the next arrives.
    RunFrames(2);
  }
  for (engine::Key k : {engine::Key::Z, engine::Key::O, engine::Key::E}) {
    backend().PressKey(k);
    RunFrames(2);
  }
  ASSERT_TRUE(Press("OpenUrl terms"));
  EXPECT_EQ(engine::Application::openedUrls().back(), "https://drive-game.example/terms");
  ASSERT_TRUE(Press("AgreeTos"));
  EXPECT_EQ(ProfileStore::ReadText("PlayerName"), "zoe");
  EXPECT_EQ(TextOf("playerNameText"), "zoe");
  EXPECT_FALSE(Active("termAndGdprModal"));

  // Opens the garage again on the same profile. The dialog must stay away because `PlayerName` now
  // exists, and the label must be filled from the stored value without any typing.
  OpenGarage();
  EXPECT_FALSE(Active("termAndGdprModal"));
  EXPECT_EQ(TextOf("playerNameText"), "zoe");

  // An empty name still counts as given.
  ProfileStore::WriteText("PlayerName", "");
  OpenGarage();
  EXPECT_FALSE(Active("termAndGdprModal"));
}

TEST_F(GarageTest, CanvasTwoHidesTheMoneyAndTheOthersShowIt) {
  OpenGarageAsReturningPlayer();
  // The order enters canvas 2 from both other canvases and leaves it towards both (1 to 2, 2 to 0,
  // 0 to 2, 2 to 1), so hiding and restoring the money is checked in each direction.
  for (int id : {1, 2, 0, 2, 1}) {
    Screen().ShowCanvas(id);
    const char* names[] = {"GarageCanvas", "ModeCanvas", "MapCanvas"};
    // Comparing with `i == id` checks the two hidden canvases as well as the shown one.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Active(names[i]), i == id) << id;
    EXPECT_EQ(Active("theMoneyHolder"), id != 2) << id;
    EXPECT_EQ(Active("moneyButton"), id != 2) << id;
  }
  Screen().ShowCanvas(7);  // no such canvas: all hidden, nothing breaks
  EXPECT_FALSE(Active("GarageCanvas"));
}

TEST_F(GarageTest, DialogsTogglesAndTheMusicSwitch) {
  OpenGarageAsReturningPlayer();
  auto* music = Obj("audioSource")->GetComponent<engine::AudioSource>();
  EXPECT_FLOAT_EQ(music->volume, 0.35f);
  ASSERT_TRUE(Press("ShowHideSettings"));
  EXPECT_TRUE(Active("settingsPanel"));
  ASSERT_TRUE(Press("ToggleMusic"));
  // Muting takes the volume to 0, and the next toggle has to bring back 0.35 rather than full
  // volume. The switch therefore needs the earlier level from somewhere other than the source's
  // current volume.
  EXPECT_FLOAT_EQ(music->volume, 0.0f);
  ASSERT_TRUE(Press("ToggleMusic"));
  EXPECT_FLOAT_EQ(music->volume, 0.35f);
  // The bare name was pressed while the panel was still closed. The full path picks the button of
  // the same name inside the panel, which has to close what the other one opened.
  ASSERT_TRUE(Press("DialogCanvas/settingsPanel/ShowHideSettings"));
  EXPECT_FALSE(Active("settingsPanel"));

  ASSERT_TRUE(Press("ShowDaily"));
  EXPECT_TRUE(Active("dailyBonus"));
  ASSERT_TRUE(Press("DialogCanvas/dailyBonus/ShowDaily"));
  EXPECT_FALSE(Active("dailyBonus"));
  // The money button is a second way into the daily bonus, so the dialog is closed first to make
  // its opening visible.
  ASSERT_TRUE(Press("moneyButton"));
  EXPECT_TRUE(Active("dailyBonus"));

  ASSERT_TRUE(Press("ShowExitNotification"));
  EXPECT_TRUE(Active("m_ExitNotification"));
  // Dismissing the notice must leave no quit request behind. The request may appear only after
  // `ExitGame` is pressed with the notice open again.
  ASSERT_TRUE(Press("DialogCanvas/m_ExitNotification/ShowExitNotification"));
  EXPECT_FALSE(Active("m_ExitNotification"));
  EXPECT_FALSE(engine::Application::quitRequested());
  ASSERT_TRUE(Press("ShowExitNotification"));
  ASSERT_TRUE(Press("ExitGame"));
  EXPECT_TRUE(engine::Application::quitRequested());
}

TEST_F(GarageTest, TheSteeringMarksFollowTheVehiclePackagesScheme) {
  auto& settings = platform::VehicleSettings::Get();
  // Set before the garage opens, so that the first case, which presses nothing, shows that the
  // marks are taken from the stored scheme.
  ASSERT_TRUE(settings.SetControllerType(2));
  OpenGarageAsReturningPlayer();
  ASSERT_TRUE(Press("ShowHideSettings"));
  struct Case {
    // Null means that no button is pressed and the state is checked as it stands.
    const char* button;
    int scheme;
    bool a, b, c;
  };
  const Case cases[] = {{nullptr, 2, false, false, true},
                        {"SetSteeringScheme 0", 0, true, false, false},
                        {"SetSteeringScheme 1", 1, false, true, false},
                        {"SetSteeringScheme 2", 2, false, false, true}};
  // Ends in a space so that the scheme number and a child can be appended: `base + "1/b"` names
  // the mark `b` under `SetSteeringScheme 1`.
  const std::string base = "DialogCanvas/settingsPanel/SteeringSelection/SetSteeringScheme ";
  for (const Case& c : cases) {
    if (c.button) {
      ASSERT_TRUE(Press(c.button));
    }
    EXPECT_EQ(settings.controllerType, c.scheme);
    EXPECT_EQ(Active(base + "0/a"), c.a) << c.scheme;
    EXPECT_EQ(Active(base + "1/b"), c.b) << c.scheme;
    EXPECT_EQ(Active(base + "2/c"), c.c) << c.scheme;
  }
  auto* selection = AnyObj("SteeringSelection")->GetComponent<game::SteeringSelection>();
  // There is no scheme 5. The call has to log the number and leave the setting at 2, the value the
  // last case stored.
  selection->SetSteeringScheme(5);
  EXPECT_EQ(settings.controllerType, 2);
  EXPECT_TRUE(engine::Log::Contains("Unknown steering scheme 5"));

  // The on-screen controls a car brings read the same setting (on a phone: they show).
  engine::Input::state().touchSeen = true;
  engine::Object* canvas = engine::CreateObject("DriveCanvas");
  canvas->AddComponent<engine::RectTransform>();
  engine::Object* buttons = engine::CreateObject("ButtonSteering", canvas);
  buttons->AddComponent<engine::RectTransform>();
  engine::Object* wheel = engine::CreateObject("Wheel", canvas);
  wheel->AddComponent<engine::RectTransform>();
  auto* controls = canvas->AddComponent<platform::MobileControls>();
  controls->buttonSteering = buttons;
  controls->steeringWheel = wheel->AddComponent<platform::SteeringWheel>();
  // Starts the controls at the stored scheme, 2, so that the press of scheme 0 below is a real
  // change.
  controls->SetControllerType(settings.controllerType);
  // The test has not assigned `mb` yet, so this press is expected to reach the controls only
  // through the setting they share, as `controllerType()` reports.
  ASSERT_TRUE(Press(base + "0"));
  EXPECT_EQ(controls->controllerType(), 0);
  // From here on the selection knows these controls, so a press has to change what they display
  // too: scheme 2 shows the wheel and hides the buttons.
  selection->mb = controls;
  ASSERT_TRUE(Press(base + "2"));
  EXPECT_TRUE(wheel->activeSelf()) << "the controls it is given show the new scheme at once";
  EXPECT_FALSE(buttons->activeSelf());
}

TEST_F(GarageTest, AchievementsNeedASignedInPlayer) {
  OpenGarageAsReturningPlayer();
  // The press itself succeeds while signed out; what must not happen is the screen appearing.
  ASSERT_TRUE(Press("OpenAchievements"));
  EXPECT_EQ(Obj("AchievementsScreen"), nullptr);
  ASSERT_TRUE(Press("ShowHideSettings"));
  ASSERT_TRUE(Press("SetSignedIn"));
  EXPECT_TRUE(platform::WebSettings::Get().signedIn);
  // Only one achievement is unlocked, so the two cards checked below must differ.
  platform::Achievements::Unlock("first_car");
  ASSERT_TRUE(Press("DialogCanvas/settingsPanel/OpenAchievements"));
  ASSERT_NE(Obj("AchievementsScreen"), nullptr);
  EXPECT_EQ(TextOf("AchievementsScreen/Card/first_car/State"), "Unlocked");
  EXPECT_EQ(TextOf("AchievementsScreen/Card/tuned/State"), "Locked");
  ASSERT_TRUE(Press("AchievementsScreen/Card/Close"));
  // The screen is looked up after one more frame, which gives its removal time to take effect.
  RunFrames(1);
  EXPECT_EQ(Obj("AchievementsScreen"), nullptr);
}

// ---- camera ----------------------------------------------------------------------------------

class CameraTest : public GarageTest {
 protected:
  void SetUp() override {
    // The base set-up has to run before the garage is opened, and the camera exists only after
    // that. `orbit` is a borrowed pointer and must not be used once the camera object is gone.
    GarageTest::SetUp();
    OpenGarageAsReturningPlayer();
    orbit = Obj("Main Camera")->GetComponent<game::CameraRotate>();
  }
  // A one-finger swipe: down, `frames` moves of `step` pixels each, up.
  void Swipe(Vec2 from, Vec2 step, int frames, int finger = 0) {
    backend().PointerDown(from, finger);
    RunFrames(1);
    // Counting from 1 makes the first move already differ from the press position, so `frames`
    // moves give exactly `frames` moved frames. The release repeats the last position and adds no
    // movement: from x = 900 with a step of -2 and 6 frames, both end at 888.
    for (int i = 1; i <= frames; ++i) {
      backend().PointerMove(from + step * float(i), finger);
      RunFrames(1);
    }
    backend().PointerUp(from + step * float(frames), finger);
    RunFrames(1);
  }
  // The heading is a signed running total in degrees, while `PivotYaw` is read back from a
  // rotation, so a heading of -10 appears there as 350.
  float Heading() const { return orbit->_localRotation.x; }
  float PivotYaw() { return engine::EulerFromQuat(Obj("CameraPivot")->transform().rotation()).y; }
  game::CameraRotate* orbit = nullptr;
};

TEST_F(CameraTest, EveryMovedFrameTurnsByTheSameStepWhateverTheSwipesSpeed) {
  const Vec2 start{900, 500};
  Swipe(start, {-2, 0}, 6);
  EXPECT_FLOAT_EQ(Heading(), -15.0f) << "six moved frames left, 2.5 degrees each";
  Swipe(start, {-80, 0}, 6);
  EXPECT_FLOAT_EQ(Heading(), -30.0f) << "a fast swipe of as many frames turns as far";
  // The total carries over between swipes: four frames add 10 degrees to -30, and the eight frames
  // to the right below add 20 more and end at 0.
  Swipe(start, {0, 40}, 4);
  EXPECT_FLOAT_EQ(Heading(), -20.0f) << "straight up counts as right";
  Swipe(start, {30, 0}, 8, -1);
  EXPECT_FLOAT_EQ(Heading(), 0.0f) << "the mouse stands in for a finger";
  RunFrames(1);
  EXPECT_NEAR(std::fmod(PivotYaw() + 360.0f, 360.0f), 0.0f, 0.05f);
  Swipe(start, {-10, 0}, 4);
  RunFrames(1);
  EXPECT_NEAR(PivotYaw(), 350.0f, 0.05f) << "the pivot follows the heading within the frame";
}

TEST_F(CameraTest, TwoFingersOrThePaintPanelLeaveTheViewAlone) {
  // Both fingers are down before the first frame runs, so no frame sees a single finger that could
  // start a turn.
  backend().PointerDown({500, 500}, 0);
  backend().PointerDown({1200, 500}, 1);
  RunFrames(1);
  for (int i = 1; i <= 5; ++i) {
    // Each finger moves sideways on its own, 20 pixels a frame in opposite directions. The first
    // alone would turn the view by five steps of 2.5 degrees, so a heading of 0 shows that the
    // pair was ignored.
    backend().PointerMove({500.0f - 20 * float(i), 500}, 0);
    backend().PointerMove({1200.0f + 20 * float(i), 500}, 1);
    RunFrames(1);
  }
  backend().PointerUp({400, 500}, 0);
  backend().PointerUp({1300, 500}, 1);
  RunFrames(1);
  EXPECT_FLOAT_EQ(Heading(), 0.0f);

  ASSERT_TRUE(Press("ShowPaint"));
  // The same five moved frames would give -12.5 degrees with the panel closed.
  Swipe({600, 500}, {-20, 0}, 5);
  EXPECT_FLOAT_EQ(Heading(), 0.0f);
}

TEST_F(CameraTest, TheRimsButtonMovesTheViewToTheWheelsAndBack) {
  auto* animator = Obj("Main Camera")->GetComponent<engine::Animator>();
  auto* poses = Obj("Main Camera")->GetComponent<game::GarageCameraPoses>();
  // Taken before the panel opens, so the return is compared with where the camera really stood and
  // not with a fixed position.
  const engine::Vec3 idle = Obj("Main Camera")->transform().localPosition();
  ASSERT_TRUE(Press("ShowRims"));
  // The move is animated, so time has to pass before the position is compared; the small tolerance
  // expects it to have finished.
  RunSeconds(1.0);
  EXPECT_EQ(animator->currentState(), "Rims");
  EXPECT_NEAR(glm::distance(Obj("Main Camera")->transform().localPosition(), poses->rimsPosition), 0.0f, 1e-3f);
  ASSERT_TRUE(Press("m_RimsH"));
  RunSeconds(1.0);
  EXPECT_EQ(animator->currentState(), "Idle");
  EXPECT_NEAR(glm::distance(Obj("Main Camera")->transform().localPosition(), idle), 0.0f, 1e-3f);
}

}  // namespace
}  // namespace garagetest
