// The script steps that drive the car and read figures, in a small scene: place, speed, gas,
// steer, multi-key hold, field comparisons, print, field, expect near, and taps on a rect's far
// edges.
#include "engine/backend/headless/ScriptRunner.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/ScriptHooks.h"
#include "platform/vehicle/ChaseCamera.h"
#include "tests/world/WorldFixture.h"

namespace worldtest {
namespace {

// Fixture for the script steps: a flat ground, one car, its chase camera and a marker, built anew
// for each test. Run makes a fresh ScriptRunner per call, but the scene and hooks stay, so what
// one script leaves behind (the car's place, heading or maxSpeed) is what the next script in the
// same test starts from.
class Steps : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    engine::Object* ground = scene().CreateObject("Ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    // One unit high and centred at y = -0.5, so the top lies at y = 0 and the car, created at 0.6,
    // settles onto it.
    ground->AddComponent<engine::BoxCollider>()->size = {2000, 1, 2000};
    car = engine::Instantiate(engine::Resources::LoadTemplate("NetVehicles/Car05_Corsa"), engine::Vec3(0, 0.6f, 0), engine::Quat(1, 0, 0, 0));
    // Instantiated objects get a "(Clone)" name; the scripts below address this one as "Car".
    car->SetName("Car");
    scene().CreateObject("ChaseCamera")->AddComponent<platform::ChaseCamera>()->SetPlayerCar(car);
    engine::Object* marker = scene().CreateObject("Marker");
    // About 89 m from the car's start, so a check that the car is within 1 of the marker holds
    // only once it has been placed there.
    marker->transform().SetPosition({40, 0, 80});
    marker->transform().SetRotation(engine::AngleAxis(90, engine::kUp));
    hooks = game::MakeScriptHooks();
    RunFrames(2);
  }
  engine::ScriptResult Run(const std::string& text) {
    engine::ScriptRunner script(runner(), hooks.get());
    return script.RunText(text);
  }
  void ExpectPass(const std::string& text) {
    auto r = Run(text);
    EXPECT_TRUE(r.ok) << "line " << r.line << ": " << r.message << "\nin:\n" << text;
  }
  // The fragment ties the failure to its expected cause: a script that stops for some other reason
  // still fails the test.
  void ExpectFail(const std::string& text, const std::string& fragment) {
    auto r = Run(text);
    EXPECT_FALSE(r.ok) << text;
    EXPECT_NE(r.message.find(fragment), std::string::npos) << r.message;
  }
  engine::Object* car = nullptr;
  std::unique_ptr<engine::ScriptHooks> hooks;
};

TEST_F(Steps, PlaceSpeedAndGasDriveTheCar) {
  ExpectPass(R"(place Marker
wait 0.5
expect near Car Marker 1
expect field Car VehicleController speed < 1
place 10 0 -20 180
wait 0.5
expect near Car ChaseCamera 15
speed 72
frames 1
expect field Car VehicleController speed ~ 72 3
gas 1 2
expect field Car VehicleController speed > 72
)");
  engine::Vec3 p = car->transform().position();
  // 72 km/h is 20 m/s, so two seconds of gas from z = -20 reach about z = -60; the limit leaves
  // half of that as slack.
  EXPECT_LT(p.z, -40);  // it drove off along -z, its heading
  EXPECT_NEAR(p.x, 10, 1.5f);
  ExpectFail("place Nowhere", "no object 'Nowhere'");
  ExpectFail("expect near Car Marker 1", "m apart, expected at most 1");
}

TEST_F(Steps, SteeringAndHeldKeysTurnTheCar) {
  ExpectPass("speed 40\nsteer 1 1.5");
  // The car starts facing +z, where forward.x is 0; 0.2 means a turn of at least about 11.5
  // degrees.
  EXPECT_GT(car->transform().forward().x, 0.2f);  // right of +z is +x
  // Heading 0 faces the car along +z again, so the right turn just made does not count against the
  // left one.
  ExpectPass("place 0 0 0 0\nhold up left 2");
  EXPECT_LT(car->transform().forward().x, -0.2f);
  EXPECT_GT(car->GetComponent<platform::VehicleController>()->speed, 10);
}

TEST_F(Steps, FieldsAreComparedPrintedAndSet) {
  ExpectPass(R"(field Car VehicleController maxSpeed 123
expect field Car VehicleController maxSpeed 123
expect field Car VehicleController maxSpeed > 120
expect field Car VehicleController maxSpeed < 124
expect field Car VehicleController maxSpeed ~ 125 2.5
print Car VehicleController maxSpeed
field Car NavigatorPlayer isMine true
expect field Car NavigatorPlayer isMine true
)");
  // Read straight from the component, so the field and expect steps cannot merely agree with each
  // other.
  EXPECT_FLOAT_EQ(car->GetComponent<platform::VehicleController>()->maxSpeed, 123);
  EXPECT_TRUE(engine::Log::Contains("print: Car VehicleController maxSpeed = 123"));
  struct Case {
    const char* script;
    const char* says;
  };
  // These rows rely on maxSpeed still being 123 from the script above: 123 is not over 200, and is
  // 23 away from 100 where 5 is allowed. Each row runs as its own script, so one failure does not
  // cut off the next.
  for (const Case& c : {Case{"expect field Car VehicleController maxSpeed > 200", "expected > 200, got 123"},
                        Case{"expect field Car VehicleController maxSpeed ~ 100 5", "expected 100 within 5"},
                        Case{"expect field Car VehicleController maxSpeed ~ 100", "~ takes a value and a tolerance"},
                        Case{"expect field Car NavigatorPlayer isMine < 1", "is not a number"},
                        Case{"field Car VehicleController speed 5", "computed by the component"},
                        Case{"field Car VehicleController maxSpeed fast", "maxSpeed"},
                        Case{"speed fast", "KMH is a speed"},
                        Case{"gas 2 1", "gas goes from 0 to 1"},
                        Case{"hold up", "then seconds"},
                        Case{"hold up nokey 1", "unknown key 'nokey'"}})
    ExpectFail(c.script, c.says);
}

TEST_F(Steps, TapsAtTheFarEdgesLandOnTheObject) {
  engine::Object* canvas = scene().CreateObject("Canvas");
  canvas->AddComponent<engine::RectTransform>();
  canvas->AddComponent<engine::Canvas>();
  engine::Object* ok = scene().CreateObject("Ok", canvas);
  auto* rect = ok->AddComponent<engine::RectTransform>();
  rect->sizeDelta = {200, 100};
  ok->AddComponent<engine::Image>();
  int clicks = 0;
  ok->AddComponent<engine::Button>()->onClick.AddListener([&] { ++clicks; });
  RunFrames(1);
  ExpectPass("tap Ok 1 1\ntap Ok 1 0\ntap Ok 0 1\ndrag Ok 0.5 0.5 1 1 0.1");
  // Three corner taps plus the drag, which is pressed at the centre and released at a corner still
  // on the button, so it counts as a click too.
  EXPECT_EQ(clicks, 4);
}

}  // namespace
}  // namespace worldtest
