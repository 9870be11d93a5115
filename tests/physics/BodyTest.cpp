// Rigid bodies: falling and resting, constraints, velocity, teleports, compound shapes, fields.
#include <gtest/gtest.h>

#include "engine/core/Reflect.h"
#include "tests/physics/PhysicsFixture.h"

namespace physicstest {
namespace {

using engine::Rigidbody;
using engine::RigidbodyConstraints;

// Runs the real simulation through the shared physics fixture and checks where bodies end up, how
// they move and which body a collider belongs to. The tests build objects in the fixture's scene,
// change fields or call the body, let time pass with RunSeconds, RunFrames or a direct
// PhysicsStep, and read the result from the transform or the Rigidbody. Resting positions need
// time to settle, while attachedRigidbody, bounds and centerOfMass are also expected to be right
// straight after a change. The ground's top is at y = 0, so a unit box rests with its centre at
// 0.5.
TEST_F(PhysicsTest, BodyFallsUnderGravityAndComesToRestOnTheGround) {
  Ground();
  auto* box = Box("Box", {0, 5, 0});
  auto* rb = box->GetComponent<Rigidbody>();

  RunSeconds(0.5);
  // Free fall: v = g t, exactly, with one Bullet step per fixed step.
  EXPECT_NEAR(rb->velocity().y, -9.81f * 0.5f, 0.05f);
  // Half a second of fall covers 9.81 * 0.5 * 0.5 / 2, about 1.23 m, which puts the box near 3.77.
  // This also shows that the transform follows the body.
  EXPECT_LT(box->transform().position().y, 4.0f);

  // The whole 4.5 m drop takes just under a second; the rest of the time is for settling and
  // falling asleep.
  RunSeconds(4);
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.02f);
  EXPECT_LT(glm::length(rb->velocity()), 0.01f);
  EXPECT_TRUE(rb->IsSleeping());
  EXPECT_NEAR(box->transform().position().x, 0, 1e-3f);
}

TEST_F(PhysicsTest, StackedBodiesRestOnEachOther) {
  Ground();
  auto* lower = Box("Lower", {0, 0.5f, 0}, {1, 1, 1}, 5);
  // Starts with a gap of 0.5 m: the lower box ends at y = 1 and this one begins at 1.5. It has to
  // land on the lower box and rest at 1 + 0.5.
  auto* upper = Box("Upper", {0, 2.0f, 0});
  RunSeconds(3);
  EXPECT_NEAR(lower->transform().position().y, 0.5f, 0.02f);
  EXPECT_NEAR(upper->transform().position().y, 1.5f, 0.03f);
}

// One row of the constraint table. An axis marked in neither heldAxes nor mustMove would go
// unchecked, so a new row should mark each axis in one of them.
struct ConstraintCase {
  const char* name;
  RigidbodyConstraints constraints;
  Vec3 velocity;
  Vec3 angularVelocity;
  // Also marks free axes that nothing pushes, such as z in the FreezePositionY row, to catch
  // drift.
  Vec3 heldAxes;  // 1 where the position must not change
  Vec3 mustMove;  // 1 where it must
  bool rotationHeld;
};

class ConstraintTest : public PhysicsTest, public ::testing::WithParamInterface<ConstraintCase> {};

TEST_P(ConstraintTest, FrozenAxesHoldAgainstGravityAndVelocity) {
  const auto& c = GetParam();
  auto* box = Box("Box", {0, 5, 0});
  auto* rb = box->GetComponent<Rigidbody>();
  rb->constraints = c.constraints;
  // The velocities are set only after the constraints have been through two frames, so they meet a
  // body that is already frozen. Free axes feel gravity from here on.
  RunFrames(2);
  rb->SetVelocity(c.velocity);
  rb->SetAngularVelocity(c.angularVelocity);
  RunSeconds(1);
  Vec3 p = box->transform().position();
  // Compares with the spawn point, so the two frames before the velocities count as well. There is
  // no ground, and a free y axis drops about 5 m.
  Vec3 moved = glm::abs(p - Vec3(0, 5, 0));
  for (int i = 0; i < 3; ++i) {
    if (c.heldAxes[i] > 0) {
      EXPECT_NEAR(moved[i], 0, 1e-3f) << "axis " << i;
    }
    if (c.mustMove[i] > 0) {
      // The slowest movement asked for in the table is 2 m/s for one second, so 0.5 m leaves ample
      // room.
      EXPECT_GT(moved[i], 0.5f) << "axis " << i;
    }
  }
  // The box starts unrotated, so the angle of its rotation is the amount it has turned, in
  // radians.
  float turned = glm::angle(box->transform().rotation());
  if (c.rotationHeld)
    EXPECT_NEAR(turned, 0, 1e-3f);
  else
    EXPECT_GT(turned, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(
    Constraints, ConstraintTest,
    ::testing::Values(
        ConstraintCase{"FreezeAll", RigidbodyConstraints::FreezeAll, {3, 3, 3}, {2, 2, 2}, {1, 1, 1}, {0, 0, 0}, true},
        ConstraintCase{"FreezePositionY", RigidbodyConstraints::FreezePositionY, {3, 0, 0}, {0, 0, 0}, {0, 1, 1}, {1, 0, 0}, true},
        ConstraintCase{"FreezePosition", RigidbodyConstraints::FreezePosition, {3, 3, 3}, {0, 2, 0}, {1, 1, 1}, {0, 0, 0}, false},
        ConstraintCase{"FreezeRotation", RigidbodyConstraints::FreezeRotation, {0, 0, 2}, {4, 4, 4}, {1, 0, 0}, {0, 1, 1}, true},
        ConstraintCase{"None", RigidbodyConstraints::None, {0, 0, 0}, {0, 2, 0}, {1, 0, 1}, {0, 1, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, RemovingConstraintsLetsTheBodyFallAgain) {
  auto* box = Box("Box", {0, 5, 0});
  auto* rb = box->GetComponent<Rigidbody>();
  rb->constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation;
  RunSeconds(0.5);
  EXPECT_NEAR(box->transform().position().y, 5, 1e-3f);
  rb->constraints = RigidbodyConstraints::None;
  // A fall that starts at the release covers about 1.2 m in this time, well past the 0.5 m checked
  // below.
  RunSeconds(0.5);
  EXPECT_LT(box->transform().position().y, 4.5f);
}

TEST_F(PhysicsTest, SettingVelocityToZeroStopsTheBody) {
  auto* box = Box("Box", {0, 5, 0});
  auto* rb = box->GetComponent<Rigidbody>();
  // Without gravity, the velocities set here are the only cause of movement.
  rb->useGravity = false;
  rb->SetVelocity({5, 0, 0});
  RunSeconds(0.5);
  // One step at 5 m/s is 0.1 m, so the tolerance of 0.05 would reveal a single step too many or
  // too few.
  EXPECT_NEAR(box->transform().position().x, 2.5f, 0.05f);
  rb->SetVelocity({0, 0, 0});
  Vec3 at = box->transform().position();
  RunSeconds(0.5);
  EXPECT_LT(glm::length(box->transform().position() - at), 1e-4f);
  EXPECT_EQ(rb->velocity(), Vec3(0));
}

TEST_F(PhysicsTest, SettingTheTransformTeleportsTheBodyAndKeepsItsRotation) {
  // The recovery move: lift the car, put it there, stop it.
  Ground();
  auto* box = Box("Box", {10, 0.5f, 10});
  box->transform().SetEulerAngles({0, 30, 0});
  RunSeconds(1);
  // Taken after the box has settled, so that the later comparison measures the teleport alone and
  // not the landing.
  engine::Quat before = box->transform().rotation();
  auto* rb = box->GetComponent<Rigidbody>();
  box->transform().SetPosition({10, 2.5f, 9});
  rb->SetVelocity({0, 0, 0});
  // A single frame shows the new position before gravity has taken the box far: it must still be
  // above 2.3 after being put at 2.5.
  RunFrames(1);
  EXPECT_NEAR(box->transform().position().z, 9, 1e-3f);
  EXPECT_GT(box->transform().position().y, 2.3f);
  // The product is the turn from the old rotation to the new one; its angle is near zero when the
  // yaw of 30 degrees has survived.
  EXPECT_LT(glm::angle(box->transform().rotation() * glm::inverse(before)), 1e-3f);
  RunSeconds(2);
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.02f);  // and it falls back from there
}

TEST_F(PhysicsTest, ForceModesChangeVelocityByTheirOwnMeasure) {
  struct Case {
    engine::ForceMode mode;
    float expectedVelocity;  // after pushing with 10 once (Force and Acceleration over one step)
  };
  // With mass 4 and a step of 0.02 s, a push of 10 gives 2.5, 10, 0.05 and 0.2 m/s. The four
  // results differ, so a mode that wrongly used mass or time would show.
  const Case cases[] = {{engine::ForceMode::Impulse, 10.0f / 4},
                        {engine::ForceMode::VelocityChange, 10.0f},
                        {engine::ForceMode::Force, 10.0f / 4 * 0.02f},
                        {engine::ForceMode::Acceleration, 10.0f * 0.02f}};
  for (const auto& c : cases) {
    auto* box = Box("Box", {0, 5, 0}, {1, 1, 1}, 4);
    auto* rb = box->GetComponent<Rigidbody>();
    rb->useGravity = false;
    rb->AddForce({10, 0, 0}, c.mode);
    // Stepping the world directly gives exactly one step, which the Force and Acceleration rows
    // depend on.
    World().PhysicsStep(0.02f);
    EXPECT_NEAR(rb->velocity().x, c.expectedVelocity, 1e-4f) << int(c.mode);
    engine::Destroy(box);
    // The end of the frame frees the destroyed box before the next case puts a new one in the same
    // place.
    RunFrames(1);
  }
}

TEST_F(PhysicsTest, KinematicBodyFollowsMovePositionAndPushesDynamicBodies) {
  Ground();
  auto* pusher = Box("Pusher", {-3, 0.5f, 0}, {1, 1, 1});
  auto* prb = pusher->GetComponent<Rigidbody>();
  prb->isKinematic = true;
  auto* pushed = Box("Pushed", {0, 0.5f, 0});
  RunSeconds(0.5);
  for (int i = 0; i < 100; ++i) {
    // Each target builds on the transform the last step left, so the pusher advances only if the
    // step writes its pose back. 100 moves of 0.04 m take it from -3 to 1.
    prb->MovePosition(pusher->transform().position() + Vec3(0.04f, 0, 0));
    World().PhysicsStep(0.02f);
  }
  EXPECT_NEAR(pusher->transform().position().x, 1.0f, 1e-3f);
  EXPECT_NEAR(pusher->transform().position().y, 0.5f, 1e-3f);  // gravity does not move it
  // The pusher's front face ends at 1.5, so an unpenetrated box would have its centre at 2 or
  // beyond; 1.4 allows for overlap.
  EXPECT_GT(pushed->transform().position().x, 1.4f);
}

TEST_F(PhysicsTest, CollidersOnChildObjectsJoinTheNearestBodyAbove) {
  Ground();
  auto* car = scene().CreateObject("Car");
  car->transform().SetPosition({0, 3, 0});
  auto* rb = car->AddComponent<Rigidbody>();
  rb->mass = 100;
  auto* shell = scene().CreateObject("Shell", car);
  shell->transform().SetLocalPosition({0, 0.5f, 0});
  auto* box = shell->AddComponent<engine::BoxCollider>();
  box->size = {2, 1, 4};
  // A grandchild of the car, so the search for a body has to climb past the shell, which has none.
  auto* nose = scene().CreateObject("Nose", shell);
  auto* ball = nose->AddComponent<engine::SphereCollider>();
  ball->radius = 0.5f;
  // Moved after its collider was added. The ball's centre is level with the shell's, so both
  // shapes have their lowest point at the same height, 0.5 below.
  nose->transform().SetLocalPosition({0, 0, 2});

  // Ownership is already settled before the first step.
  EXPECT_EQ(box->attachedRigidbody(), rb);
  EXPECT_EQ(ball->attachedRigidbody(), rb);
  RunSeconds(3);
  // The car rests on its shell and the ball at its nose: both parts of one body.
  EXPECT_EQ(World().bodyCount(), 1u);
  // Taking the lower of the two shapes allows for a slight tilt at rest.
  float bottom = std::min(box->bounds().min.y, ball->bounds().min.y);
  EXPECT_NEAR(bottom, 0, 0.03f);
  EXPECT_LT(glm::length(rb->velocity()), 0.05f);

  // Without the body the colliders stay where they are, static.
  engine::Destroy(rb);
  // The colliders let go of the body at once, without waiting for the frame to end.
  EXPECT_EQ(box->attachedRigidbody(), nullptr);
  Vec3 at = car->transform().position();
  RunSeconds(1);
  EXPECT_EQ(car->transform().position(), at);
}

TEST_F(PhysicsTest, BodyAddedAfterItsColliderTakesItOverAndFollowsLaterFieldChanges) {
  Ground();
  auto* o = scene().CreateObject("Late");
  o->transform().SetPosition({0, 3, 0});
  auto* box = o->AddComponent<engine::BoxCollider>();
  RunSeconds(0.2);
  EXPECT_EQ(o->transform().position().y, 3);  // static so far
  auto* rb = o->AddComponent<Rigidbody>();
  EXPECT_EQ(box->attachedRigidbody(), rb);
  RunSeconds(2);
  EXPECT_NEAR(o->transform().position().y, 0.5f, 0.02f);
  // The box is now 2 m high around a centre at 0.5, so it reaches 0.5 m into the ground and has to
  // be pushed up to 1.
  box->size = {2, 2, 2};  // a designer change takes effect at the next step
  RunSeconds(2);
  EXPECT_NEAR(o->transform().position().y, 1.0f, 0.02f);
  box->isTrigger = true;  // and a trigger does not hold it up
  // Half a second of free fall is about 1.2 m, enough to take the centre from 1 to below the
  // ground's top.
  RunSeconds(0.5);
  EXPECT_LT(o->transform().position().y, 0);
}

TEST_F(PhysicsTest, CentreOfMassFollowsTheCollidersUntilSet) {
  auto* o = scene().CreateObject("Body");
  auto* rb = o->AddComponent<Rigidbody>();
  auto* a = o->AddComponent<engine::BoxCollider>();
  a->center = {1, 0, 0};
  // No step has run since the collider moved, so the centre must be worked out when asked for.
  EXPECT_NEAR(rb->centerOfMass().x, 1, 1e-5f);
  rb->SetCenterOfMass({0, -0.5f, 0});
  EXPECT_EQ(rb->centerOfMass(), Vec3(0, -0.5f, 0));
  RunFrames(2);
  // The body is falling, so the height is compared with its current position. It does not turn,
  // which keeps the local offset of -0.5 straight down.
  EXPECT_NEAR(rb->worldCenterOfMass().y, o->transform().position().y - 0.5f, 1e-3f);
  rb->ResetCenterOfMass();
  EXPECT_NEAR(rb->centerOfMass().x, 1, 1e-5f);
}

TEST_F(PhysicsTest, BoundsAreTheWorldBoxAroundTheRotatedCollider) {
  auto* o = scene().CreateObject("Spot");
  o->transform().SetPosition({10, 0, 5});
  auto* box = o->AddComponent<engine::BoxCollider>();
  box->size = {2, 1, 4};
  engine::Bounds b = box->bounds();
  EXPECT_NEAR(b.min.x, 9, 1e-4f);
  EXPECT_NEAR(b.max.z, 7, 1e-4f);
  // A quarter turn swaps the extents: the length of 4 now lies along x, giving 10 - 2 to 10 + 2,
  // and the width of 2 along z.
  o->transform().SetEulerAngles({0, 90, 0});
  b = box->bounds();
  EXPECT_NEAR(b.min.x, 8, 1e-4f);
  EXPECT_NEAR(b.max.x, 12, 1e-4f);
  EXPECT_NEAR(b.max.z, 6, 1e-4f);
  o->transform().SetEulerAngles({0, 45, 0});
  b = box->bounds();
  // At 45 degrees the half extent along x is (1 + 2) / sqrt(2), so the full size is 3 * sqrt(2),
  // about 4.24.
  EXPECT_NEAR(b.size().x, 3 * std::sqrt(2.0f), 1e-3f);  // a turned box has a larger world box
}

TEST_F(PhysicsTest, BodyKeptAcrossASceneChangeGoesOnInTheNextScenesWorld) {
  engine::SceneManager::Register("PhysicsNext", 998, [](engine::Scene& s) {
    // One metre thick and centred on the origin, so its top is at 0.5 and a unit box rests at 1.0,
    // not at the 0.5 of the usual ground.
    s.CreateObject("Floor")->AddComponent<engine::BoxCollider>()->size = {50, 1, 50};
  });
  auto* box = Box("Keeper", {0, 20, 0});
  engine::DontDestroyOnLoad(box);
  RunSeconds(0.2);
  engine::SceneManager::LoadScene("PhysicsNext");
  RunFrames(1);
  ASSERT_EQ(scene().name(), "PhysicsNext");
  // Stops the test here if the box did not survive, since the lines below go on using its pointer.
  ASSERT_TRUE(box->IsAlive());
  // The drop of about 19 m takes nearly 2 s, which leaves the same again for settling.
  RunSeconds(4);
  // It fell in the new world and landed on that scene's floor.
  EXPECT_NEAR(box->transform().position().y, 1.0f, 0.02f);
  EXPECT_EQ(scene().GetSystem<engine::PhysicsWorld>()->bodyCount(), 1u);
}

TEST_F(PhysicsTest, SceneFilesSetPhysicsFieldsByName) {
  auto* o = scene().CreateObject("FromFile");
  auto* rb = static_cast<Rigidbody*>(o->AddComponentByName("Rigidbody"));
  ASSERT_NE(rb, nullptr);
  const engine::TypeInfo* info = engine::ComponentRegistry::Find("Rigidbody");
  ASSERT_NE(info, nullptr);
  engine::FieldContext ctx;
  struct Case {
    engine::Value value;
    RigidbodyConstraints expected;
  };
  // The accepted spellings: one name, names joined by a bar, a list of names and a plain number.
  const Case cases[] = {
      {engine::Value("FreezeAll"), RigidbodyConstraints::FreezeAll},
      {engine::Value("FreezePositionY | FreezeRotation"),
       RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation},
      {engine::Value(engine::Value::List{engine::Value("FreezePositionX"), engine::Value("FreezeRotationZ")}),
       RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezeRotationZ},
      {engine::Value(126), RigidbodyConstraints::FreezeAll},
      {engine::Value("None"), RigidbodyConstraints::None},
  };
  // The cases share one body without a reset, so each value must replace the last. Adding flags to
  // the old ones would leave FreezeAll standing in the second case.
  for (const auto& c : cases) {
    info->FindField("constraints")->set(*rb, c.value, ctx);
    EXPECT_EQ(rb->constraints, c.expected);
  }
  // An unknown name must raise an error rather than be ignored or read as no constraint.
  EXPECT_THROW(info->FindField("constraints")->set(*rb, engine::Value("FreezeEverything"), ctx), engine::FieldError);

  auto* wheel = static_cast<engine::WheelCollider*>(o->AddComponentByName("WheelCollider"));
  ASSERT_NE(wheel, nullptr);
  // Names only two members of the friction curve, one of them as a whole number, to check that a
  // partial map is merged into the existing curve.
  engine::Value::Map curve{{"extremumValue", engine::Value(1.2)}, {"stiffness", engine::Value(2)}};
  engine::ComponentRegistry::Find("WheelCollider")->FindField("sidewaysFriction")->set(*wheel, engine::Value(curve), ctx);
  EXPECT_FLOAT_EQ(wheel->sidewaysFriction.extremumValue, 1.2f);
  EXPECT_FLOAT_EQ(wheel->sidewaysFriction.stiffness, 2);
  EXPECT_FLOAT_EQ(wheel->sidewaysFriction.asymptoteValue, 0.75f);  // untouched members keep their value
}

}  // namespace
}  // namespace physicstest
