// Raycasts on the active scene's world, and the character controller.
#include <gtest/gtest.h>

#include "tests/physics/PhysicsFixture.h"

namespace physicstest {
namespace {

using engine::Physics;
using engine::QueryTriggers;
using engine::RaycastHit;

// Checks ray queries and character movement against small scenes of boxes. The ray tests share one
// row of objects along x, spaced so that a ray straight down picks its target by x alone; a table
// covers single rays, and a separate test covers moved bodies, ordered hits and segments. The
// character tests move a walker once per frame and then read its position, velocity, grounded
// state and collision flags.
class RaycastTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    Ground();
    Box("Crate", {0, 0.5f, 0});  // top at y = 1
    auto* pole = Box("Pole", {4, 0.5f, 0});
    // Layer 8 is the one bit that kNoLayer8 clears, so only the pole disappears under that mask.
    pole->GetComponent<engine::BoxCollider>()->layer = 8;
    Trigger("Zone", {-4, 1, 0}, {2, 2, 2});
    auto* car = Box("Car", {8, 0.5f, 0});
    auto* roof = scene().CreateObject("Roof", car);
    roof->transform().SetLocalPosition({0, 1, 0});
    // The roof has no Rigidbody of its own and belongs to the car's. Its centre is at y = 0.5 + 1
    // = 1.5, so its top is at 2.
    roof->AddComponent<engine::SphereCollider>()->radius = 0.5f;
  }
};

struct RayCase {
  const char* name;
  Vec3 origin, direction;
  float maxDistance;
  uint32_t mask;
  QueryTriggers triggers;
  const char* expectObject;  // null: no hit
  float expectDistance;
  Vec3 expectNormal;
};

class RayTable : public RaycastTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RayTable, HitsTheNearestColliderTheMaskAndTriggerSettingAllow) {
  const auto& c = GetParam();
  RaycastHit hit;
  bool any = Physics::Raycast(c.origin, c.direction, c.maxDistance, hit, c.mask, c.triggers);
  // A row that expects a miss ends here, so its distance and normal are unused and the zero
  // direction never reaches the normalize below.
  if (!c.expectObject) {
    EXPECT_FALSE(any);
    return;
  }
  ASSERT_TRUE(any);
  ASSERT_NE(hit.collider, nullptr);
  EXPECT_EQ(hit.object()->name(), c.expectObject);
  EXPECT_NEAR(hit.distance, c.expectDistance, 0.01f);
  // The dot product is 1 only when the reported normal has unit length and points the expected
  // way.
  EXPECT_NEAR(glm::dot(hit.normal, c.expectNormal), 1, 1e-3f);
  EXPECT_NEAR(glm::length(hit.point - (c.origin + glm::normalize(c.direction) * hit.distance)), 0, 1e-3f);
}

constexpr uint32_t kAll = Physics::kAllLayers;
constexpr uint32_t kNoLayer8 = ~(1u << 8);
// For downward rays from y = 10 the expected distance is 10 minus the height of the top: crate 10
// - 1 = 9, zone 10 - 2 = 8, ground 10 - 0 = 10. TooShort stops at 8, one unit above the crate.
INSTANTIATE_TEST_SUITE_P(
    Rays, RayTable,
    ::testing::Values(
        RayCase{"DownOntoCrate", {0, 10, 0}, {0, -1, 0}, 100, kAll, QueryTriggers::Ignore, "Crate", 9, {0, 1, 0}},
        RayCase{"DownOntoGround", {2, 10, 0}, {0, -1, 0}, 100, kAll, QueryTriggers::Ignore, "Ground", 10, {0, 1, 0}},
        RayCase{"SidewaysIntoCrate", {-2, 0.5f, 0}, {1, 0, 0}, 100, kAll, QueryTriggers::Ignore, "Crate", 1.5f, {-1, 0, 0}},
        RayCase{"TooShort", {0, 10, 0}, {0, -1, 0}, 8, kAll, QueryTriggers::Ignore, nullptr, 0, {}},
        RayCase{"IntoTheSky", {0, 10, 0}, {0, 1, 0}, 100, kAll, QueryTriggers::Ignore, nullptr, 0, {}},
        RayCase{"MaskSkipsPole", {4, 10, 0}, {0, -1, 0}, 100, kNoLayer8, QueryTriggers::Ignore, "Ground", 10, {0, 1, 0}},
        RayCase{"MaskKeepsPole", {4, 10, 0}, {0, -1, 0}, 100, kAll, QueryTriggers::Ignore, "Pole", 9, {0, 1, 0}},
        RayCase{"TriggersIgnored", {-4, 10, 0}, {0, -1, 0}, 100, kAll, QueryTriggers::Ignore, "Ground", 10, {0, 1, 0}},
        RayCase{"TriggersHit", {-4, 10, 0}, {0, -1, 0}, 100, kAll, QueryTriggers::Collide, "Zone", 8, {0, 1, 0}},
        RayCase{"ChildColliderOfBody", {8, 10, 0}, {0, -1, 0}, 100, kAll, QueryTriggers::Ignore, "Roof", 8, {0, 1, 0}},
        RayCase{"ZeroDirection", {0, 10, 0}, {0, 0, 0}, 100, kAll, QueryTriggers::Ignore, nullptr, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RaycastTest, HitReportsTheBodyOfTheColliderAndSeesBodiesWhereTheyAreNow) {
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({8, 10, 0}, {0, -1, 0}, 100, hit));
  // The ray meets the roof, a child object, yet the body reported is the one on its parent.
  EXPECT_EQ(hit.rigidbody(), scene().Find("Car")->GetComponent<engine::Rigidbody>());
  ASSERT_TRUE(Physics::Raycast({2, 10, 0}, {0, -1, 0}, 100, hit));
  EXPECT_EQ(hit.rigidbody(), nullptr);  // the ground is static

  // A body moved by code is hit where it was put, before any step ran.
  scene().Find("Crate")->transform().SetPosition({2, 0.5f, 0});
  ASSERT_TRUE(Physics::Raycast({2, 10, 0}, {0, -1, 0}, 100, hit));
  EXPECT_EQ(hit.object()->name(), "Crate");

  // The crate now stands at x = 2, still ahead of the pole at 4 and the car at 8. The ray also
  // crosses the trigger zone at x = -4, which must not appear first, and hits must come nearest
  // first.
  auto all = Physics::RaycastAll({-10, 0.5f, 0}, {1, 0, 0}, 100);
  ASSERT_GE(all.size(), 3u);
  EXPECT_EQ(all[0].object()->name(), "Crate");
  EXPECT_EQ(all[1].object()->name(), "Pole");
  EXPECT_EQ(all[2].object()->name(), "Car");
  RaycastHit line;
  // The crate's near face is at x = 1.5: a segment ending at 1 falls short of it, one ending at 3
  // crosses it.
  EXPECT_FALSE(Physics::Linecast({-10, 0.5f, 0}, {1, 0.5f, 0}, line));
  EXPECT_TRUE(Physics::Linecast({-10, 0.5f, 0}, {3, 0.5f, 0}, line));
}

// ---- character controller --------------------------------------------------------------------

class CharacterTest : public PhysicsTest {
 protected:
  engine::CharacterController* walker = nullptr;
  void SetUp() override {
    PhysicsTest::SetUp();
    Ground(20);
    auto* o = scene().CreateObject("Walker");
    o->transform().SetPosition({0, 0.1f, 0});
    walker = o->AddComponent<engine::CharacterController>();
    walker->center = {0, 1, 0};  // feet at the object's origin
  }
  // Counts 60 frames to the second and makes one move before each, so 2.5 seconds is 150 moves. A
  // fraction of a frame is dropped.
  void Walk(Vec3 speed, double seconds) {
    for (int i = 0; i < int(seconds * 60); ++i) {
      walker->SimpleMove(speed);
      RunFrames(1);
    }
  }
  Vec3 feet() const { return walker->object().transform().position(); }
};

TEST_F(CharacterTest, WalksOnTheGroundAndStaysGrounded) {
  Walk({0, 0, 2}, 1);
  EXPECT_TRUE(walker->isGrounded());
  EXPECT_NEAR(feet().z, 2, 0.1f);
  // The controller may rest up to its skin width off the surface, so the height tolerance includes
  // it.
  EXPECT_NEAR(feet().y, 0, walker->skinWidth + 0.01f);
  EXPECT_NEAR(walker->velocity().z, 2, 0.1f);
}

TEST_F(CharacterTest, FallsWhenThereIsNothingBelowAndLands) {
  walker->object().transform().SetPosition({0, 3, 0});
  walker->SimpleMove({0, 0, 0});
  EXPECT_FALSE(walker->isGrounded());
  // A free fall of 3 units takes about 0.8 s, which leaves time to land and settle.
  Walk({0, 0, 0}, 1.5);
  EXPECT_TRUE(walker->isGrounded());
  EXPECT_NEAR(feet().y, 0, walker->skinWidth + 0.01f);
  // Walking off the edge of the ground (it ends at z = 20) falls.
  walker->object().transform().SetPosition({0, 0.05f, 19});
  // The edge is 1 unit away, reached in a third of a second; the rest of the 1.5 s is left for
  // falling.
  Walk({0, 0, 3}, 1.5);
  EXPECT_FALSE(walker->isGrounded());
  EXPECT_LT(feet().y, -1);
}

TEST_F(CharacterTest, WallStopsItAndStepsAreClimbedOnlyUpToStepOffset) {
  auto block = [&](const char* name, Vec3 at, Vec3 size) {
    auto* o = scene().CreateObject(name);
    o->transform().SetPosition(at);
    o->AddComponent<engine::BoxCollider>()->size = size;
  };
  block("Wall", {0, 1, 3}, {4, 2, 0.5f});    // front face at z = 2.75
  block("Step", {3, 0.1f, 2}, {2, 0.2f, 2});  // 0.2 high
  block("Ledge", {-3, 0.3f, 2}, {2, 0.6f, 2});  // 0.6 high

  // Unobstructed, this would cover 5 units, well past the wall. The position is the walker's axis,
  // so it stops one radius short of the face.
  Walk({0, 0, 2}, 2.5);
  EXPECT_LT(feet().z, 2.75f - walker->radius + 0.01f);
  EXPECT_GT(feet().z, 2.75f - walker->radius - 0.15f);
  EXPECT_TRUE(HasFlag(walker->collisionFlags(), engine::CollisionFlags::Sides));

  walker->object().transform().SetPosition({3, 0.05f, -1});
  // The 3 units of travel lead from z = -1 to 2, onto the step that begins at z = 1.
  Walk({0, 0, 1.5f}, 2);
  EXPECT_NEAR(feet().y, 0.2f, walker->skinWidth + 0.02f);  // up on the step
  EXPECT_GT(feet().z, 1.5f);

  walker->object().transform().SetPosition({-3, 0.05f, -1});
  Walk({0, 0, 1.5f}, 2);
  EXPECT_LT(feet().y, 0.1f);  // the ledge is too high
  // The ledge also begins at z = 1, so the walker must be held one radius in front of it.
  EXPECT_LT(feet().z, 1 - walker->radius + 0.05f);
}

TEST_F(CharacterTest, IsASolidObstacleForBodies) {
  // A board dropped on the walker's head stays up there.
  auto* box = Box("Board", {0, 4, 0}, {2, 0.5f, 2});
  RunSeconds(2);
  // The walker's top is near y = 2, so a resting board has its centre near 2.25; on the ground it
  // would be at 0.25.
  EXPECT_GT(box->transform().position().y, 1.9f);
}

}  // namespace
}  // namespace physicstest
