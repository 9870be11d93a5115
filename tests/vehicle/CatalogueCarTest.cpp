// The catalogue's cars on the road: each description builds a showroom car and a drivable one
// with the same looks; the drivable one carries what the game's car components look for, drives
// as its figures say, and keeps its wheels inside its body.
#include <gtest/gtest.h>

#include "engine/core/Resources.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "game/Boot.h"
#include "game/garage/content/GarageContent.h"
#include "platform/vehicle/ChaseCamera.h"
#include "tests/vehicle/VehicleFixture.h"

namespace vehicletest {
namespace {

class CatalogueCarTest : public VehicleTest {
 protected:
  void Register() override {
    EngineTest::Register();
    game::RegisterGame();
  }
  engine::Object* Road(const std::string& name, Vec3 at = {0, 0.05f, 0}) {
    auto t = engine::Resources::LoadTemplate("NetVehicles/" + name);
    EXPECT_TRUE(t) << name;
    if (!t) return nullptr;
    engine::Object* car = engine::Instantiate(t, at, engine::Quat(1, 0, 0, 0));
    return car;
  }
};

TEST_F(CatalogueCarTest, EveryCatalogueCarIsAlsoADrivableCarWithTheLayoutTheGameLooksFor) {
  const auto names = game::content::GarageCarNames();
  ASSERT_FALSE(names.empty());
  ASSERT_EQ(engine::Resources::LoadAllTemplates("NetVehicles").size(), names.size());
  Ground();
  float x = 0;
  for (const std::string& name : names) {
    engine::Object* car = Road(name, {x, 0.05f, 0});
    x += 8;
    ASSERT_TRUE(car);
    EXPECT_TRUE(car->GetComponent<platform::VehicleController>()) << name;
    for (const char* corner : {"FL", "FR", "RL", "RR"}) {
      EXPECT_TRUE(car->FindChild(std::string("Wheels/") + corner)->GetComponent<engine::WheelCollider>()) << name;
      engine::Object* anchor = car->FindChild(std::string("Wheel Models/") + corner);
      ASSERT_TRUE(anchor) << name;
      EXPECT_FALSE(anchor->children().empty()) << name << " " << corner << " has no wheel fitted";
    }
    EXPECT_TRUE(car->FindChild("Interior")) << name;
    EXPECT_TRUE(car->FindChild("Exterior")) << name;
    engine::Object* collider = car->FindChild("Collider");
    ASSERT_TRUE(collider) << name;
    EXPECT_EQ(collider->tag(), "Player");
    // The same looks as the showroom's copy: its body mesh, painted with its material.
    engine::Object* body = car->FindChild("Exterior/Body");
    ASSERT_TRUE(body) << name;
    EXPECT_EQ(body->tag(), "ColorBody");
    engine::Object* shown = engine::Instantiate(engine::Resources::LoadTemplate("Cars/" + name), {x, -50, 0}, engine::Quat(1, 0, 0, 0));
    EXPECT_EQ(body->GetComponent<engine::MeshRenderer>()->meshData(), shown->FindChild("Body")->GetComponent<engine::MeshRenderer>()->meshData());
    EXPECT_TRUE(engine::Resources::Load<engine::Material>("materials/" + name + " Paint")) << name;
    engine::Destroy(shown);
  }
  // Every car stands on its four wheels on the ground, upright.
  RunSeconds(2);
  for (auto* c : engine::FindObjectsOfType<platform::VehicleController>()) {
    EXPECT_GT(c->transform().up().y, 0.99f) << c->object().name();
    for (auto* w : c->wheels()) EXPECT_TRUE(w->isGrounded()) << c->object().name();
    EXPECT_LT(c->speed, 0.5f) << c->object().name();
  }
}

// From rest with the throttle down for six seconds: the supercar pulls away from the van and
// the runabout, as their power and mass say.
TEST_F(CatalogueCarTest, EachCarDrivesAsItsFiguresSay) {
  Ground();
  struct Run {
    const char* name;
    float kmh = 0;
  } runs[] = {{"Car14_Zenith"}, {"Car07_Cargo"}, {"Car01_Pico"}};
  float x = 0;
  std::vector<platform::VehicleController*> cars;
  for (auto& r : runs) {
    engine::Object* o = Road(r.name, {x, 0.05f, 0});
    x += 10;
    auto* c = o->GetComponent<platform::VehicleController>();
    c->externalController = true;
    cars.push_back(c);
  }
  RunSeconds(1);
  for (auto* c : cars) c->gasInput = 1;
  RunSeconds(6);
  for (size_t i = 0; i < cars.size(); ++i) runs[i].kmh = cars[i]->forwardSpeed();
  EXPECT_GT(runs[0].kmh, runs[1].kmh + 30) << "supercar " << runs[0].kmh << " van " << runs[1].kmh;
  EXPECT_GT(runs[0].kmh, runs[2].kmh + 30) << "supercar " << runs[0].kmh << " runabout " << runs[2].kmh;
  // Top speeds hold as the catalogue says: the van is held at its 155 km/h.
  for (auto* c : cars) EXPECT_LE(c->forwardSpeed(), c->maxSpeed + 2);
}

// Every wheel lies inside the body's outline seen from the side: under the bonnet and the boot
// lid with a little room, and within the body's length.
TEST_F(CatalogueCarTest, WheelsStayInsideTheBodyOfEveryCar) {
  for (const std::string& name : game::content::GarageCarNames()) {
    auto layout = game::content::GarageCarLayout(name);
    ASSERT_TRUE(layout) << name;
    const auto& profile = layout->profile;
    // The body's top at z: the highest crossing of the outline there.
    auto topAt = [&](float z) {
      float top = -1e9f;
      for (size_t i = 0; i < profile.size(); ++i) {
        engine::Vec2 a = profile[i], b = profile[(i + 1) % profile.size()];
        if ((z < std::min(a.x, b.x)) || (z > std::max(a.x, b.x)) || a.x == b.x) continue;
        top = std::max(top, a.y + (b.y - a.y) * (z - a.x) / (b.x - a.x));
      }
      return top;
    };
    const float r = layout->wheelRadius;
    for (const auto& w : layout->wheels) {
      EXPECT_LE(std::abs(w.x), layout->halfWidth) << name;
      for (int k = -8; k <= 8; ++k) {
        const float dz = r * float(k) / 8.0f;
        const float z = w.z + dz, y = w.y + std::sqrt(std::max(0.0f, r * r - dz * dz));
        EXPECT_GE(topAt(z), y + 0.02f) << name << ": the wheel at z " << w.z << " shows through the body at z " << z;
      }
    }
  }
}

}  // namespace
}  // namespace vehicletest

namespace vehicletest {
namespace {

// How a mid-range car of the catalogue feels on the keyboard, on the default preset.
class FeelTest : public CatalogueCarTest {
 protected:
  platform::VehicleController* car = nullptr;
  void SetUp() override {
    CatalogueCarTest::SetUp();
    Ground();
    car = Road("Car05_Corsa")->GetComponent<platform::VehicleController>();
    RunSeconds(1);
  }
  void Key(engine::Key k, bool down) { backend().HoldKey(k, down); }
  // Holds W until the car goes `kmh`, then lets go.
  void SpeedUpTo(float kmh) {
    Key(engine::Key::W, true);
    ASSERT_TRUE(runner().RunUntil([&] { return car->forwardSpeed() >= kmh; }, 20)) << car->forwardSpeed();
    Key(engine::Key::W, false);
  }
  float Heading() const {
    Vec3 f = car->transform().forward();
    return glm::degrees(std::atan2(f.x, f.z));
  }
};

TEST_F(FeelTest, LiftingOffAt80TheEngineBrakesTheCar) {
  SpeedUpTo(80);
  RunFrames(1);
  const float from = car->forwardSpeed();
  RunSeconds(1);
  const float lost = from - car->forwardSpeed();
  EXPECT_GE(lost, 6) << "from " << from;
  EXPECT_LE(lost, 12) << "from " << from;
}

TEST_F(FeelTest, TheHandbrakeAt60LocksTheRearWheelsAndLetsTheTailStepOut) {
  SpeedUpTo(60);
  Key(engine::Key::D, true);
  RunFrames(6);
  Key(engine::Key::Space, true);
  RunFrames(10);
  for (auto* w : {car->rearLeftWheel.Get(), car->rearRightWheel.Get()}) EXPECT_NEAR(w->rpm(), 0, 1) << "rear wheels locked";
  float worst = 0;
  for (int i = 0; i < 40; ++i) {
    RunFrames(1);
    Vec3 v = car->rigid()->velocity();
    float lateral = glm::dot(v, car->transform().right()), along = glm::dot(v, car->transform().forward());
    if (glm::length(v) > 3) worst = std::max(worst, std::abs(glm::degrees(std::atan2(lateral, std::abs(along)))));
  }
  EXPECT_GT(worst, 15) << "the tail stepped out by its slip angle";
  Key(engine::Key::Space, false);
  Key(engine::Key::D, false);
}

TEST_F(FeelTest, FullLockAt60TurnsAtLeast40DegreesASecond) {
  SpeedUpTo(64);
  Key(engine::Key::D, true);
  RunSeconds(0.5);  // the wheel turned in
  const float from = Heading(), at = car->forwardSpeed();
  RunSeconds(1);
  float turned = Heading() - from;
  if (turned < -180) turned += 360;
  EXPECT_GE(at, 55);
  EXPECT_GE(turned, 40) << "from " << at << " to " << car->forwardSpeed() << " km/h";
  Key(engine::Key::D, false);
}

TEST_F(FeelTest, ShiftsAreQuickAndTheGearShownIsTheOneGoingIn) {
  Key(engine::Key::W, true);
  int shown = car->gear;
  float shifting = 0, longest = 0;
  for (int i = 0; i < 60 * 10; ++i) {
    RunFrames(1);
    shifting = car->changingGear ? shifting + 1.0f / 60 : 0.0f;
    longest = std::max(longest, shifting);
    // The gear shown never steps back while speeding up.
    EXPECT_GE(car->gear, shown) << "at " << car->forwardSpeed() << " km/h";
    shown = car->gear;
  }
  Key(engine::Key::W, false);
  EXPECT_GE(shown, 3) << "it shifted up";
  EXPECT_LE(longest, 0.2f + 1.0f / 60 + 1e-3f) << "seen a frame at a time";
}

TEST_F(FeelTest, TheResetKeyPutsTheCarBackOnItsWheels) {
  // On its roof, turned a little, some way off the ground.
  car->transform().SetPositionAndRotation({4, 1.5f, 9}, engine::AngleAxis(30, engine::kUp) * engine::AngleAxis(180, {0, 0, 1}));
  RunSeconds(2);
  ASSERT_LT(car->transform().up().y, 0);
  backend().PressKey(engine::Key::R);
  RunSeconds(1.5);
  EXPECT_GT(car->transform().up().y, 0.99f);
  EXPECT_NEAR(car->transform().position().x, 4, 1.5f);
  EXPECT_NEAR(car->transform().position().z, 9, 1.5f);
  for (auto* w : car->wheels()) EXPECT_TRUE(w->isGrounded());
  EXPECT_LT(car->speed, 0.5f);
}

TEST_F(FeelTest, TheChaseViewWidensWithSpeedAndTremblesNearTheTop) {
  auto* camObject = scene().CreateObject("Main Camera");
  auto* cam = camObject->AddComponent<engine::Camera>();
  auto* chase = camObject->AddComponent<platform::ChaseCamera>();
  chase->SetPlayerCar(&car->object());
  RunSeconds(1);
  const float atRest = cam->fieldOfView;
  EXPECT_NEAR(atRest, chase->fieldOfView, 0.5f);
  // At the top speed (held there by the body's velocity): wider, and the camera trembles
  // about where it would be.
  car->maxSpeed = 120;
  car->externalController = true;
  car->gasInput = 1;
  ASSERT_TRUE(runner().RunUntil([&] { return car->forwardSpeed() >= 118; }, 30));
  RunSeconds(2);
  EXPECT_GT(cam->fieldOfView, atRest + 10);
  std::vector<Vec3> offsets;
  for (int i = 0; i < 20; ++i) {
    RunFrames(1);
    offsets.push_back(glm::inverse(car->transform().rotation()) * (camObject->transform().position() - car->transform().position()));
  }
  float spread = 0;
  for (const Vec3& o : offsets) spread = std::max(spread, std::abs(o.x - offsets[0].x));
  EXPECT_GT(spread, 0.005f) << "a tremble";
  EXPECT_LT(spread, 0.2f) << "slight";
  // The in-car view looks from the bonnet's edge over the road.
  chase->ChangeCameraMode(int(platform::CameraMode::InCar));
  RunFrames(2);
  Vec3 eye = glm::inverse(car->transform().rotation()) * (camObject->transform().position() - car->transform().position());
  EXPECT_NEAR(eye.x, 0, 0.05f);
  EXPECT_GT(eye.z, 0.5f) << "ahead of the driver's seat";
  EXPECT_LT(eye.y, 1.3f) << "low over the bonnet";
}

}  // namespace
}  // namespace vehicletest
