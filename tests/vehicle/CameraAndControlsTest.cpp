// The chase camera's view modes and following, the on-screen controls' schemes, the dashboard.
#include <gtest/gtest.h>

#include "engine/core/Input.h"
#include "engine/core/InputMap.h"
#include "engine/render/Camera.h"
#include "engine/ui/Ui.h"
#include "platform/vehicle/ChaseCamera.h"
#include "platform/vehicle/Dashboard.h"
#include "platform/vehicle/InteriorSwitch.h"
#include "platform/vehicle/MobileControls.h"
#include "platform/vehicle/PlayerControls.h"
#include "tests/vehicle/VehicleFixture.h"

namespace vehicletest {
namespace {

// The tests drive the chase camera, the on-screen controls and the dashboard through the test
// backend's keys and pointers or through shared input state, step whole frames, then read public
// fields. One fixture pairs a car with a camera, the other lays out a canvas of buttons and a
// wheel by hand. SwitchLog sits on the car and keeps each interior notice in order, so a missing
// or extra call shows up. The control tests also read and write the shared settings, touch
// controls and input state, which the components under test use as well.
struct SwitchLog : engine::Component, platform::InteriorSwitch {
  std::vector<bool> calls;
  void Switch(bool interior) override { calls.push_back(interior); }
};

class ChaseCameraTest : public VehicleTest {
 protected:
  platform::ChaseCamera* camera = nullptr;
  platform::VehicleController* car = nullptr;
  void SetUp() override {
    VehicleTest::SetUp();
    Ground();
    car = Car();
    auto* cam = scene().CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<engine::Camera>();
    camera = cam->AddComponent<platform::ChaseCamera>();
  }
};

TEST_F(ChaseCameraTest, EveryViewChangeTellsTheFollowedCarWhetherItIsTheInCarView) {
  auto* log = car->object().AddComponent<SwitchLog>();
  camera->SetPlayerCar(&car->object());
  // Taking on a car already counts as a notice: the starting view is outside, so it hears false
  // once.
  EXPECT_EQ(log->calls, std::vector<bool>({false}));
  for (int i = 0; i < 4; ++i) camera->ChangeCamera();  // close behind, in-car, top, behind
  // The first entry comes from SetPlayerCar, the other four from the loop. Only the second change
  // lands in the car; the later false entries show that a notice is sent even when the value stays
  // the same.
  EXPECT_EQ(log->calls, std::vector<bool>({false, false, true, false, false}));
  // The key takes the same step as ChangeCamera: from behind, where the loop ended, on to close
  // behind, which makes the sixth notice.
  backend().PressKey(engine::Key::C);
  RunFrames(2);
  EXPECT_EQ(camera->cameraMode, platform::CameraMode::CloseBehind);
  EXPECT_EQ(log->calls.size(), 6u);
}

TEST_F(ChaseCameraTest, FollowsBehindTheCarAndCatchesUpSmoothly) {
  camera->SetPlayerCar(&car->object());
  RunFrames(1);
  engine::Transform& t = camera->transform();
  Vec3 behind = car->transform().position() - car->transform().forward() * camera->distance;
  // Heights are left out, since the camera may sit above the car; only the spot on the ground
  // plane has to match.
  EXPECT_LT(glm::length(Vec3(t.position().x, 0, t.position().z) - Vec3(behind.x, 0, behind.z)), 0.5f);
  EXPECT_GT(glm::dot(t.forward(), car->transform().forward()), 0.9f) << "looks the way the car faces";
  car->gasInput = 1;
  RunSeconds(4);
  Vec3 toCar = car->transform().position() - t.position();
  // The dot of two unit vectors is the cosine of the angle between them, so 0.95 allows the car
  // about 18 degrees off the view's centre.
  EXPECT_GT(glm::dot(glm::normalize(toCar), t.forward()), 0.95f) << "keeps the car in view";
  float lag = glm::length(Vec3(toCar.x, 0, toCar.z));
  EXPECT_GT(lag, camera->distance) << "trails behind at speed";
  EXPECT_LT(lag, camera->distance + 8);
  camera->ChangeCameraMode(int(platform::CameraMode::InCar));
  RunFrames(1);
  // A car with a hood view is seen from there; one without from the driver's eye.
  EXPECT_LT(glm::length(t.position() - car->transform().TransformPoint(car->hoodView)), 0.3f);
  // A zero vector stands for no hood view. The mode is not chosen again, so the camera has to
  // notice the change while it follows.
  car->hoodView = {0, 0, 0};
  RunFrames(1);
  EXPECT_LT(glm::length(t.position() - car->transform().TransformPoint(camera->inCarOffset)), 0.3f);
}

class ControlsTest : public VehicleTest {
 protected:
  platform::MobileControls* controls = nullptr;
  engine::Object* buttons = nullptr;
  engine::Object* wheel = nullptr;
  engine::Object* help = nullptr;
  platform::ControlButton* right = nullptr;
  platform::ControlButton* gas = nullptr;
  // Pins a 200 by 200 widget to its parent's corner, so that its position can be used directly as
  // a pointer position: Gas placed at {1700, 200} is pressed at {1700, 200}. The z of the position
  // is dropped.
  engine::Object* Widget(const char* name, engine::Object* parent, Vec3 at) {
    auto* o = scene().CreateObject(name, parent);
    auto* rt = o->AddComponent<engine::RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = {at.x, at.y};
    rt->sizeDelta = {200, 200};
    o->AddComponent<engine::Image>();
    return o;
  }
  void SetUp() override {
    VehicleTest::SetUp();
    auto* canvas = scene().CreateObject("DriveCanvas");
    canvas->AddComponent<engine::RectTransform>();
    canvas->AddComponent<engine::Canvas>();
    buttons = scene().CreateObject("ButtonSteering", canvas);
    auto* group = buttons->AddComponent<engine::RectTransform>();
    // Anchors from 0 to 1 with no extra size stretch the group over the whole canvas, so positions
    // inside it mean the same as on the canvas.
    group->anchorMin = {0, 0};
    group->anchorMax = {1, 1};
    group->sizeDelta = {0, 0};
    right = Widget("Right", buttons, {400, 200, 0})->AddComponent<platform::ControlButton>();
    // Gas hangs on the canvas and not in the steering group, so hiding that group for another
    // scheme leaves it alone.
    gas = Widget("Gas", canvas, {1700, 200, 0})->AddComponent<platform::ControlButton>();
    wheel = Widget("Wheel", canvas, {300, 300, 0});
    wheel->AddComponent<platform::SteeringWheel>();
    controls = canvas->AddComponent<platform::MobileControls>();
    controls->rightButton = right;
    controls->gasButton = gas;
    controls->buttonSteering = buttons;
    controls->steeringWheel = wheel->GetComponent<platform::SteeringWheel>();
    help = scene().CreateObject("Help", canvas);
    controls->keyboardHelp = help;
  }
};

TEST_F(ControlsTest, OnADesktopTheButtonsWaitForTheFirstTouch) {
  RunFrames(2);
  EXPECT_FALSE(gas->object().activeSelf()) << "no touch yet: keyboard and mouse need no buttons";
  EXPECT_FALSE(buttons->activeSelf());
  EXPECT_FALSE(wheel->activeSelf());
  EXPECT_FALSE(platform::TouchControls::Get().active);
  EXPECT_TRUE(help->activeSelf()) << "the keys' help line instead";
  backend().PointerDown({1700, 200}, -1);  // a mouse click is no touch
  RunFrames(1);
  backend().PointerUp({1700, 200}, -1);
  RunFrames(1);
  EXPECT_FALSE(gas->object().activeSelf());
  // This point lies on none of the widgets: a touch anywhere brings the buttons up, and they stay
  // after the finger lifts.
  backend().PointerDown({900, 900}, 1);
  RunFrames(1);
  backend().PointerUp({900, 900}, 1);
  RunFrames(1);
  EXPECT_TRUE(gas->object().activeSelf()) << "from the first touch on";
  EXPECT_TRUE(buttons->activeSelf());
  EXPECT_TRUE(platform::TouchControls::Get().active);
  EXPECT_FALSE(help->activeSelf());
}

TEST_F(ControlsTest, TheKeysHelpLineNamesThePlayersOwnKeys) {
  auto* text = help->AddComponent<engine::Text>();
  engine::InputMap::Get().Rebind(engine::Action::Gas, engine::Key::I);
  controls->SetEnabled(false);
  controls->SetEnabled(true);  // the help is written as the controls come on
  // The new key is listed first and W still works beside it; the handbrake, not rebound, keeps its
  // usual key.
  EXPECT_NE(text->text.find("I / W gas"), std::string::npos) << text->text;
  EXPECT_NE(text->text.find("Space handbrake"), std::string::npos) << text->text;
}

TEST_F(ControlsTest, TheSettingsCanShowTheButtonsBeforeAnyTouch) {
  // No touch has been seen here, so this flag alone shows the buttons. It is read while running:
  // clearing it hides them again within a frame.
  platform::VehicleSettings::Get().touchControlsForced = true;
  RunFrames(1);
  EXPECT_TRUE(gas->object().activeSelf());
  EXPECT_TRUE(buttons->activeSelf());
  platform::VehicleSettings::Get().touchControlsForced = false;
  RunFrames(1);
  EXPECT_FALSE(gas->object().activeSelf());
}

TEST_F(ControlsTest, TheSchemeSettingPicksTheSteeringAndRefusesOthers) {
  engine::Input::state().touchSeen = true;  // a phone
  RunFrames(1);
  EXPECT_EQ(controls->controllerType(), 0);
  EXPECT_TRUE(buttons->activeSelf());
  EXPECT_FALSE(wheel->activeSelf());
  // The switch acts at once, with no frame in between, and the choice is written to the shared
  // settings.
  controls->SetControllerType(2);
  EXPECT_EQ(platform::VehicleSettings::Get().controllerType, 2);
  EXPECT_FALSE(buttons->activeSelf());
  EXPECT_TRUE(wheel->activeSelf());
  // An unknown scheme is refused and the last valid one stays, here 2.
  controls->SetControllerType(3);
  EXPECT_EQ(controls->controllerType(), 2);
  // Scheme 1 steers by tilting, so neither the buttons nor the wheel are shown.
  controls->SetControllerType(1);
  EXPECT_FALSE(buttons->activeSelf());
  EXPECT_FALSE(wheel->activeSelf());
  engine::Input::state().acceleration = {-0.2f, 0, -1};  // tilted left
  RunFrames(1);
  // Left is negative, and the reading of -0.2 comes out as 2.5 times as much steer.
  EXPECT_NEAR(platform::TouchControls::Get().request.steer, -0.5f, 1e-4f);
}

TEST_F(ControlsTest, HoldingOnScreenButtonsDrivesThePlayersCar) {
  Ground();
  auto* c = Car();
  // The car must take its inputs from the player's controls here, not from values set by a test.
  c->externalController = false;
  engine::Input::state().touchSeen = true;  // a phone
  Settle();
  // Two pointer ids are two fingers held at once; each button has to keep its own.
  backend().PointerDown({1700, 200}, 1);  // gas
  backend().PointerDown({400, 200}, 2);   // right
  RunSeconds(2);
  EXPECT_TRUE(gas->pressed);
  EXPECT_GT(c->gasInput, 0.99f);
  EXPECT_GT(c->steerInput, 0.99f);
  EXPECT_GT(c->forwardSpeed(), 10);
  backend().PointerUp({1700, 200}, 1);
  backend().PointerUp({400, 200}, 2);
  RunSeconds(0.5);
  EXPECT_EQ(c->gasInput, 0);
  EXPECT_EQ(c->steerInput, 0);
}

TEST_F(ControlsTest, TheSteeringWheelTurnsWithTheFingerAndComesBack) {
  engine::Input::state().touchSeen = true;  // a phone
  controls->SetControllerType(2);
  RunFrames(1);
  auto* w = wheel->GetComponent<platform::SteeringWheel>();
  // From the top of the wheel a quarter turn clockwise, to its right side.
  backend().PointerDown({300, 380}, 1);
  RunFrames(1);
  for (int i = 1; i <= 10; ++i) {
    // Measured from the top, with sine for x and cosine for y, the angle grows clockwise. Ten
    // steps of 9 degrees on a radius of 80 lead from {300, 380} to {380, 300}.
    float a = glm::radians(9.0f * float(i));
    backend().PointerMove({300 + 80 * std::sin(a), 300 + 80 * std::cos(a)}, 1);
    RunFrames(1);
  }
  EXPECT_NEAR(w->angle, 90, 3);
  // Steer is the wheel's angle as a share of its largest angle.
  EXPECT_NEAR(platform::TouchControls::Get().request.steer, 90 / w->maxAngle, 0.03f);
  backend().PointerUp({380, 300}, 1);
  RunSeconds(0.5);
  EXPECT_EQ(w->angle, 0);
}

TEST_F(VehicleTest, TheDashboardShowsTheLocalCarButNeverAnotherPlayersCopy) {
  Ground();
  auto* board = scene().CreateObject("Dashboard");
  auto* speedText = scene().CreateObject("Speed", board)->AddComponent<engine::Text>();
  auto* gearText = scene().CreateObject("Gear", board)->AddComponent<engine::Text>();
  auto* dash = board->AddComponent<platform::Dashboard>();
  dash->speedText = speedText;
  dash->gearText = gearText;
  // Set before any car exists, this tells the dashboard which cars belong to other players; here
  // the name decides.
  platform::VehicleSettings::Get().isRemoteCopy = [](const engine::Object& car) { return car.name() == "Remote"; };
  auto* mine = Car();
  RunFrames(1);
  platform::CarBuild remote;
  remote.name = "Remote";
  // Ten metres aside, so the two cars do not touch.
  remote.position = {10, 0.6f, 0};
  remote.sound = false;
  platform::BuildCar(scene(), remote);
  RunFrames(1);
  // The copy arrived later, yet the dashboard keeps the local car.
  EXPECT_EQ(dash->car.Get(), mine);
  mine->gasInput = 1;
  RunSeconds(2);
  EXPECT_EQ(speedText->text, std::to_string(int(std::lround(mine->forwardSpeed()))) + " km/h");
  // Gears count from 0 inside and from 1 on the display, so currentGear 0 reads "1".
  EXPECT_EQ(gearText->text, std::to_string(mine->currentGear + 1));
}

}  // namespace
}  // namespace vehicletest
