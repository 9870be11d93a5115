// The physics demo scene: it loads, and its car drives and brakes from the keyboard.
#include <gtest/gtest.h>

#include "content/PhysicsDemo.h"
#include "engine/core/Input.h"
#include "tests/physics/PhysicsFixture.h"

namespace physicstest {
namespace {

// Loads the demo scene and drives its car through one continuous run: a second at rest, three
// seconds on Up, then Space until it stops. Each phase starts from the state the last one left, so
// their order matters.
TEST_F(PhysicsTest, DemoCarDrivesOnTheArrowKeysAndBrakesOnSpace) {
  // The scene name may already be registered, so registration runs only when it is missing.
  if (!engine::SceneManager::Exists("PhysicsDemo")) content::RegisterPhysicsDemo();
  engine::SceneManager::LoadScene("PhysicsDemo");
  RunSeconds(1);
  engine::Object* car = scene().Find("Car");
  ASSERT_NE(car, nullptr);
  auto* body = car->GetComponent<engine::Rigidbody>();
  float z0 = car->transform().position().z;
  EXPECT_LT(glm::length(body->velocity()), 0.05f);

  backend().HoldKey(engine::Key::Up, true);
  RunSeconds(3);
  // A held key stays down until released; letting go here keeps drive from working against the
  // brake below.
  backend().HoldKey(engine::Key::Up, false);
  EXPECT_GT(car->transform().position().z, z0 + 5);
  EXPECT_GT(body->velocity().z, 5);

  backend().HoldKey(engine::Key::Space, true);
  EXPECT_TRUE(runner().RunUntil([&] { return glm::length(body->velocity()) < 0.1f; }, 5));
  backend().HoldKey(engine::Key::Space, false);

  // The wheel models sit on the wheels.
  engine::Object* model = scene().FindByPath("Car/Wheel Models/FL");
  ASSERT_NE(model, nullptr);
  engine::Vec3 p;
  engine::Quat q;
  car->FindChild("FL")->GetComponent<engine::WheelCollider>()->GetWorldPose(p, q);
  // The tolerance is one thousandth of a unit, so a model lagging behind its wheel would fail.
  EXPECT_LT(glm::length(model->transform().position() - p), 1e-3f);
}

}  // namespace
}  // namespace physicstest
