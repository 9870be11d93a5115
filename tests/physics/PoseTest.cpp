// Poses set from outside the world (code moving a transform) reach the world through the
// transforms' change signal: statics, child colliders of a body, bodies, across a scene change.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/SceneManager.h"
#include "tests/physics/PhysicsFixture.h"

namespace physicstest {
namespace {

// The height at which a ray down at (x, z) meets something, or -100 for nothing.
float HitHeight(float x, float z) {
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast({x, 20, z}, {0, -1, 0}, 40, hit)) return -100;
  return 20 - hit.distance;
}

class PoseTable;
struct PoseCase {
  const char* name;
  // Builds what is moved, runs a step, moves it; returns where a ray should now find its top.
  std::function<Vec3(PoseTable&, engine::Scene&)> moveSomething;
};

class PoseTable : public PhysicsTest, public ::testing::WithParamInterface<PoseCase> {
 public:
  using PhysicsTest::RunFrames;
};

TEST_P(PoseTable, TheNextQuerySeesThePoseSetFromOutside) {
  // Statics that never move: the flush has no reason to look at them.
  for (int i = 0; i < 50; ++i) {
    auto* o = scene().CreateObject("Filler");
    o->transform().SetPosition({float(i) * 3, -50, 40});
    o->AddComponent<engine::BoxCollider>();
  }
  Vec3 top = GetParam().moveSomething(*this, scene());
  EXPECT_NEAR(HitHeight(top.x, top.z), top.y, 0.02f);
  RunFrames(2);  // and the steps after it keep it there
  EXPECT_NEAR(HitHeight(top.x, top.z), top.y, 0.05f);
}

const PoseCase kPoseCases[] = {
    {"StaticMoved",
     [](PoseTable& t, engine::Scene& s) {
       auto* wall = s.CreateObject("Wall");
       wall->AddComponent<engine::BoxCollider>()->size = {1, 2, 1};
       t.RunFrames(1);
       wall->transform().SetPosition({10, 1, 0});
       return Vec3(10, 2, 0);
     }},
    {"StaticScaled",
     [](PoseTable& t, engine::Scene& s) {
       auto* wall = s.CreateObject("Wall");
       wall->transform().SetPosition({4, 0, 4});
       wall->AddComponent<engine::BoxCollider>()->size = {1, 2, 1};
       t.RunFrames(1);
       wall->transform().SetLocalScale({1, 3, 1});
       return Vec3(4, 3, 4);
     }},
    {"ChildColliderOfAKinematicBodyMoved",
     [](PoseTable& t, engine::Scene& s) {
       auto* truck = s.CreateObject("Truck");
       truck->transform().SetPosition({0, 1, 0});
       truck->AddComponent<engine::Rigidbody>()->isKinematic = true;
       auto* roof = s.CreateObject("Roof", truck);
       roof->AddComponent<engine::BoxCollider>()->size = {1, 0.2f, 1};
       t.RunFrames(1);
       roof->transform().SetLocalPosition({5, 2, 0});
       return Vec3(5, 3.1f, 0);
     }},
    {"KinematicBodyTeleported",
     [](PoseTable& t, engine::Scene& s) {
       auto* lift = s.CreateObject("Lift");
       lift->AddComponent<engine::Rigidbody>()->isKinematic = true;
       lift->AddComponent<engine::BoxCollider>()->size = {2, 1, 2};
       t.RunFrames(1);
       lift->transform().SetPositionAndRotation({-6, 4, 2}, engine::Quat(1, 0, 0, 0));
       return Vec3(-6, 4.5f, 2);
     }},
    {"CarriedIntoTheNextScene",
     [](PoseTable& t, engine::Scene&) {
       engine::SceneManager::Register("PoseNext", 960, [](engine::Scene&) {});
       auto* crate = engine::CreateObject("Crate");
       crate->AddComponent<engine::Rigidbody>()->isKinematic = true;
       crate->AddComponent<engine::BoxCollider>()->size = {1, 1, 1};
       engine::DontDestroyOnLoad(crate);
       t.RunFrames(1);
       engine::SceneManager::LoadScene("PoseNext");
       t.RunFrames(2);  // the old world is gone; the crate joins the new one
       crate->transform().SetPosition({3, 7, -3});
       return Vec3(3, 7.5f, -3);
     }},
};
INSTANTIATE_TEST_SUITE_P(Poses, PoseTable, ::testing::ValuesIn(kPoseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, AColliderMovedAndDestroyedInOneFrameLeavesNothingBehind) {
  auto* post = scene().CreateObject("Post");
  post->AddComponent<engine::BoxCollider>();
  RunFrames(1);
  post->transform().SetPosition({2, 0, 0});  // listed for the next flush
  engine::Destroy(post);
  RunFrames(2);  // the memory goes at the frame's end; the flush must not reach it
  EXPECT_EQ(World().colliderCount(), 0u);
  EXPECT_EQ(HitHeight(2, 0), -100);
}

}  // namespace
}  // namespace physicstest
