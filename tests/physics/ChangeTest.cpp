// Designer fields changed while a scene runs: every collider and body setting is seen by the next
// query or step, and writing a value a component already has rebuilds nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "engine/core/Reflect.h"
#include "tests/physics/PhysicsFixture.h"

namespace physicstest {
namespace {

using engine::Collider;
using engine::Rigidbody;

constexpr float kMiss = std::numeric_limits<float>::quiet_NaN();

// A static collider at the origin, and the height of its top seen by a ray cast down onto it.
struct ShapeCase {
  const char* name;
  std::function<Collider*(engine::Object&)> make;
  float topBefore;
  std::function<void(Collider&)> change;
  float topAfter;  // kMiss: the ray no longer hits it
};

class ShapeChangeTest : public PhysicsTest, public ::testing::WithParamInterface<ShapeCase> {
 protected:
  float Top() {
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20, hit)) return kMiss;
    return 10 - hit.distance;
  }
};

void ExpectTop(float actual, float expected) {
  if (std::isnan(expected))
    EXPECT_TRUE(std::isnan(actual)) << actual;
  else
    EXPECT_NEAR(actual, expected, 0.01f);
}

TEST_P(ShapeChangeTest, TheNextQueryAndTheNextStepSeeTheChangedShape) {
  const auto& c = GetParam();
  auto* o = scene().CreateObject("Shape");
  Collider* collider = c.make(*o);
  RunFrames(2);
  ExpectTop(Top(), c.topBefore);
  c.change(*collider);
  ExpectTop(Top(), c.topAfter);  // a query builds what changed first
  RunFrames(2);
  ExpectTop(Top(), c.topAfter);
}

template <class T>
std::function<Collider*(engine::Object&)> Make() {
  return [](engine::Object& o) -> Collider* { return o.AddComponent<T>(); };
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ShapeChangeTest,
    ::testing::Values(
        ShapeCase{"BoxSize", Make<engine::BoxCollider>(), 0.5f,
                  [](Collider& c) { static_cast<engine::BoxCollider&>(c).size = {2, 3, 2}; }, 1.5f},
        ShapeCase{"Center", Make<engine::BoxCollider>(), 0.5f, [](Collider& c) { c.center = {0, 1, 0}; }, 1.5f},
        ShapeCase{"CenterOneAxisAtATime", Make<engine::BoxCollider>(), 0.5f,
                  [](Collider& c) { c.center += Vec3(0, 2, 0); }, 2.5f},
        ShapeCase{"TriggerFlag", Make<engine::BoxCollider>(), 0.5f, [](Collider& c) { c.isTrigger = true; }, kMiss},
        ShapeCase{"SphereRadius", Make<engine::SphereCollider>(), 0.5f,
                  [](Collider& c) { static_cast<engine::SphereCollider&>(c).radius = 2; }, 2},
        ShapeCase{"CapsuleHeight", Make<engine::CapsuleCollider>(), 1,
                  [](Collider& c) { static_cast<engine::CapsuleCollider&>(c).height = 4; }, 2},
        ShapeCase{"CapsuleRadius", Make<engine::CapsuleCollider>(), 1,
                  [](Collider& c) { static_cast<engine::CapsuleCollider&>(c).radius = 1.5f; }, 1.5f},
        ShapeCase{"CapsuleLyingDown", Make<engine::CapsuleCollider>(), 1,
                  [](Collider& c) { static_cast<engine::CapsuleCollider&>(c).direction = 0; }, 0.5f},
        ShapeCase{"CharacterHeight", Make<engine::CharacterController>(), 1,
                  [](Collider& c) { static_cast<engine::CharacterController&>(c).height = 3; }, 1.5f},
        ShapeCase{"BoxSizeFromTheFieldTable", Make<engine::BoxCollider>(), 0.5f,
                  [](Collider& c) {
                    engine::FieldContext ctx;
                    engine::Value size(engine::Value::List{engine::Value(2), engine::Value(5), engine::Value(2)});
                    engine::ComponentRegistry::Find("BoxCollider")->FindField("size")->set(c, size, ctx);
                  },
                  2.5f}),
    [](const auto& info) { return std::string(info.param.name); });

// A box falling freely from high up; each case changes one body setting half a second in.
struct BodyCase {
  const char* name;
  std::function<void(Rigidbody&)> change;
  std::function<void(const Rigidbody&, Vec3 velocityAtChange)> expect;
};

class BodyChangeTest : public PhysicsTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(BodyChangeTest, TheNextStepsFollowTheChangedSetting) {
  const auto& c = GetParam();
  auto* box = Box("Box", {0, 100, 0});
  auto* rb = box->GetComponent<Rigidbody>();
  RunSeconds(0.5);
  Vec3 v = rb->velocity();
  ASSERT_LT(v.y, -4);
  c.change(*rb);
  RunSeconds(0.5);
  c.expect(*rb, v);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, BodyChangeTest,
    ::testing::Values(
        BodyCase{"GravityOff", [](Rigidbody& rb) { rb.useGravity = false; },
                 [](const Rigidbody& rb, Vec3 v) { EXPECT_NEAR(rb.velocity().y, v.y, 1e-3f); }},
        BodyCase{"Kinematic", [](Rigidbody& rb) { rb.isKinematic = true; },
                 [](const Rigidbody& rb, Vec3) { EXPECT_EQ(rb.velocity(), Vec3(0)); }},
        BodyCase{"Drag", [](Rigidbody& rb) { rb.drag = 20; },
                 [](const Rigidbody& rb, Vec3) { EXPECT_GT(rb.velocity().y, -1.0f); }},  // near g / drag
        BodyCase{"Constraints", [](Rigidbody& rb) { rb.constraints = engine::RigidbodyConstraints::FreezePositionY; },
                 [](const Rigidbody& rb, Vec3) { EXPECT_EQ(rb.velocity().y, 0); }},
        BodyCase{"MassBeforeAnImpulse",
                 [](Rigidbody& rb) {
                   rb.mass = 4;  // the impulse right after meets the new mass
                   rb.AddForce({8, 0, 0}, engine::ForceMode::Impulse);
                 },
                 [](const Rigidbody& rb, Vec3) { EXPECT_NEAR(rb.velocity().x, 2, 1e-3f); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, WritingTheValuesABodyAlreadyHasLeavesItAsleep) {
  Ground();
  auto* box = Box("Box", {0, 0.5f, 0});
  auto* rb = box->GetComponent<Rigidbody>();
  auto* shape = box->GetComponent<engine::BoxCollider>();
  RunSeconds(4);
  ASSERT_TRUE(rb->IsSleeping());
  // A game script setting its fields every frame to what they are.
  for (int frame = 0; frame < 10; ++frame) {
    rb->mass = rb->mass.get();
    rb->drag = float(rb->drag);
    rb->useGravity = true;
    rb->isKinematic = false;
    rb->constraints = engine::RigidbodyConstraints::None;
    shape->size = Vec3(1, 1, 1);
    shape->center = shape->center.get();
    shape->isTrigger = false;
    shape->friction = shape->friction.get();
    RunFrames(1);
  }
  EXPECT_TRUE(rb->IsSleeping());
  // A real change builds the body again, awake, and it settles on its new shape.
  shape->size = {1, 2, 1};
  RunSeconds(0.05);
  EXPECT_FALSE(rb->IsSleeping());
  RunSeconds(2);
  EXPECT_NEAR(box->transform().position().y, 1, 0.02f);
}

}  // namespace
}  // namespace physicstest
