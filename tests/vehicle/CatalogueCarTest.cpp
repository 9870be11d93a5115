// The catalogue's cars on the road: each description builds a showroom car and a drivable one
// with the same looks; the drivable one carries what the game's car components look for, drives
// as its figures say, and keeps its wheels inside its body.
#include <gtest/gtest.h>

#include "engine/core/Resources.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/MeshRenderer.h"
#include "game/Boot.h"
#include "game/garage/content/GarageContent.h"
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
