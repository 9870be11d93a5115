// The frame's call lists, the world-transform cache and pooled memory: what a game sees of them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "tests/support/TestSupport.h"

using namespace engine;

namespace {

std::vector<std::string> g_log;

// Logs its frame calls; an optional action runs inside the first frame call.
class Actor : public Component {
 public:
  std::string id;
  std::function<void()> onFirstFrame;
  void OnStart() override { g_log.push_back(id + ".start"); }
  void OnFrame() override {
    g_log.push_back(id + ".frame");
    if (auto fn = std::exchange(onFirstFrame, nullptr)) fn();
  }
};

// Overrides only OnStart: it is in no per-frame list but still gets its start call in order.
class Starter : public Component {
 public:
  std::string id;
  void OnStart() override { g_log.push_back(id + ".start"); }
};

class FrameLists : public testsupport::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    g_log.clear();
  }
  Actor* AddActor(const std::string& id, Object* on = nullptr) {
    auto* a = (on ? on : scene().CreateObject(id))->AddComponent<Actor>();
    a->id = id;
    return a;
  }
};

// What happens to b when a, called first in a pass, changes it: the pass keeps creation order
// and looks at each component's state when it reaches it.
struct MidPassCase {
  const char* name;
  bool aAsleep, bAsleep;  // created on an inactive object, so not even awake before the pass
  std::function<void(Actor* a, Actor* b)> change;  // inside the first frame call of the pass
  std::vector<std::string> firstFrame, secondFrame;
};

class MidPass : public FrameLists, public ::testing::WithParamInterface<MidPassCase> {};

TEST_P(MidPass, KeepsCreationOrderAndLooksAtEachComponentWhenReached) {
  const MidPassCase& c = GetParam();
  auto make = [&](const std::string& id, bool asleep) {
    Object* o = scene().CreateObject(id);
    if (asleep) o->SetActive(false);
    return AddActor(id, o);
  };
  Actor* a = make("a", c.aAsleep);
  Actor* b = make("b", c.bAsleep);
  (c.aAsleep ? b : a)->onFirstFrame = [&] { c.change(a, b); };
  g_log.clear();
  RunFrames(1);
  EXPECT_EQ(g_log, c.firstFrame);
  g_log.clear();
  RunFrames(1);
  EXPECT_EQ(g_log, c.secondFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Frame, MidPass,
    ::testing::Values(
        MidPassCase{"DisabledAheadIsSkippedAtOnce", false, false, [](Actor*, Actor* b) { b->SetEnabled(false); },
                    {"a.start", "a.frame"}, {"a.frame"}},
        MidPassCase{"DestroyedAheadIsSkippedAtOnce", false, false, [](Actor*, Actor* b) { Destroy(b); },
                    {"a.start", "a.frame"}, {"a.frame"}},
        MidPassCase{"DeactivatedAheadIsSkippedAtOnce", false, false,
                    [](Actor*, Actor* b) { b->object().SetActive(false); }, {"a.start", "a.frame"}, {"a.frame"}},
        MidPassCase{"WokenAheadIsCalledInTheSamePass", false, true,
                    [](Actor*, Actor* b) { b->object().SetActive(true); },
                    {"a.start", "a.frame", "b.start", "b.frame"}, {"a.frame", "b.frame"}},
        // The next pass is the same frame's late-frame pass: the start call comes there.
        MidPassCase{"WokenBehindWaitsForTheNextPass", true, false,
                    [](Actor* a, Actor*) { a->object().SetActive(true); }, {"b.start", "b.frame", "a.start"},
                    {"a.frame", "b.frame"}},
        MidPassCase{"AddedDuringThePassWaitsForTheNextPass", false, false,
                    [](Actor* a, Actor*) {
                      // made after b, so called after it
                      a->object().scene().CreateObject("n")->AddComponent<Actor>()->id = "n";
                    },
                    {"a.start", "a.frame", "b.start", "b.frame", "n.start"}, {"a.frame", "b.frame", "n.frame"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FrameLists, AComponentOverridingOnlyOnStartStartsInItsPlace) {
  AddActor("a");
  scene().CreateObject("s")->AddComponent<Starter>()->id = "s";
  AddActor("b");
  RunFrames(2);  // the second frame owes a physics step: nobody here takes it
  EXPECT_EQ(g_log, (std::vector<std::string>{"a.start", "a.frame", "s.start", "b.start", "b.frame", "a.frame", "b.frame"}));
}

TEST_F(FrameLists, EachClassIsListedForTheCallbacksItOverrides) {
  struct Nothing : Component {};
  class PrivateFrame : public Component {
    void OnFrame() override {}
  };
  struct InheritsFrame : PrivateFrame {};
  struct LateAndGui : Component {
    void OnLateFrame() override {}
    void OnGui() override {}
  };
  struct Physics : Component {
    void OnPhysicsStep() override {}
  };
  Object* o = scene().CreateObject("O");
  struct Case {
    const char* what;
    Component* c;
    uint8_t bits;
  } cases[] = {
      {"nothing", o->AddComponent<Nothing>(), 0},
      {"a private override", o->AddComponent<PrivateFrame>(), kCallsFrame},
      {"an inherited override", o->AddComponent<InheritsFrame>(), kCallsFrame},
      {"two overrides", o->AddComponent<LateAndGui>(), kCallsLateFrame | kCallsGui},
      {"the fixed step", o->AddComponent<Physics>(), kCallsPhysicsStep},
      {"the start-only test class", o->AddComponent<Starter>(), kCallsStart},
      // made by name: the bits come from the registration
      {"Camera by name", o->AddComponentByName("Camera"), 0},
      {"ParticleSystem by name", o->AddComponentByName("ParticleSystem"), kCallsFrame},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.c, nullptr) << c.what;
    EXPECT_EQ(c.c->callbacks(), c.bits) << c.what;
    const auto& frame = scene().calls(kFrameList).items;
    bool listed = std::find(frame.begin(), frame.end(), c.c) != frame.end();
    EXPECT_EQ(listed, (c.bits & kCallsFrame) != 0) << c.what;
  }
}

TEST_F(FrameLists, AThrowingCallIsLoggedWithItsComponentWhateverItThrows) {
  struct Throws : Component {
    void OnFrame() override { throw std::runtime_error("frame broke"); }
    void OnLateFrame() override { throw 7; }  // not even an exception class
  };
  scene().CreateObject("Thrower")->AddComponent<Throws>();
  AddActor("after");
  RunFrames(1);
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "on 'Thrower' failed: frame broke"));
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "OnLateFrame of"));
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "after.frame"), 1) << "the frame went on";
}

// ---- world transforms ----------------------------------------------------------------------

TEST_F(FrameLists, AParentsMoveReachesTheCachedWorldPoseOfEveryDescendant) {
  Object* root = scene().CreateObject("Root");
  Object* mid = scene().CreateObject("Mid", root);
  Object* leaf = scene().CreateObject("Leaf", mid);
  mid->transform().SetLocalPosition({0, 0, 1});
  leaf->transform().SetLocalPosition({0, 0, 1});
  // Read everything once so the caches are filled.
  EXPECT_NEAR(glm::distance(leaf->transform().position(), Vec3(0, 0, 2)), 0, 1e-5);
  const uint64_t leafCount = leaf->transform().changeCount();
  const uint64_t leafStamp = leaf->transform().worldStamp();

  root->transform().SetPosition({10, 0, 0});
  root->transform().SetRotation(AngleAxis(90, kUp));
  root->transform().SetLocalScale({2, 2, 2});
  EXPECT_NEAR(glm::distance(leaf->transform().position(), Vec3(14, 0, 0)), 0, 1e-4);
  EXPECT_NEAR(glm::distance(leaf->transform().forward(), Vec3(1, 0, 0)), 0, 1e-5);
  EXPECT_NEAR(glm::distance(leaf->transform().lossyScale(), Vec3(2, 2, 2)), 0, 1e-5);
  EXPECT_NEAR(glm::distance(leaf->transform().TransformPoint({0, 0, 1}), Vec3(16, 0, 0)), 0, 1e-4);
  EXPECT_NE(leaf->transform().worldStamp(), leafStamp);
  EXPECT_EQ(leaf->transform().changeCount(), leafCount) << "a parent's move is not a pose set on the child";

  // Moving the middle one after the leaf was read again, and re-parenting without keeping the pose.
  mid->transform().SetLocalPosition({0, 0, 0});
  EXPECT_NEAR(glm::distance(leaf->transform().position(), Vec3(12, 0, 0)), 0, 1e-4);
  leaf->SetParent(nullptr, false);
  EXPECT_NEAR(glm::distance(leaf->transform().position(), Vec3(0, 0, 1)), 0, 1e-5);
  EXPECT_NEAR(glm::distance(leaf->transform().lossyScale(), Vec3(1, 1, 1)), 0, 1e-5);
}

// ---- pooled memory -------------------------------------------------------------------------

TEST_F(FrameLists, ARefToADestroyedComponentStaysMissingWhenItsMemoryIsReused) {
  Object* o = scene().CreateObject("Host");
  auto* first = AddActor("first", o);
  Ref<Actor> old(first);
  Destroy(first);
  EXPECT_FALSE(old) << "missing at once";
  RunFrames(1);  // the memory goes back to the pool at the frame's end
  std::vector<Actor*> fresh;
  for (int i = 0; i < 64; ++i) fresh.push_back(AddActor("fresh", o));  // one of them lands in the freed slot
  EXPECT_FALSE(old);
  EXPECT_TRUE(old.WasDestroyed());
  EXPECT_THROW((void)old->id, MissingReference);
  Ref<Actor> now(fresh.front());
  EXPECT_TRUE(now);
  EXPECT_EQ(o->GetComponents<Actor>().size(), 64u);
}

TEST_F(FrameLists, AComponentAddedToADestroyedObjectIsDeadAndFreedWithIt) {
  Object* o = scene().CreateObject("Gone");
  Destroy(o);
  Ref<Actor> late(AddActor("late", o));
  EXPECT_FALSE(late);
  RunFrames(2);  // the object's memory goes; nothing may still point into it (the sanitizer build tells)
  EXPECT_TRUE(scene().FindObjectsOfType<Actor>(true).empty());
  EXPECT_TRUE(g_log.empty());
}

// ---- system lists across scenes ------------------------------------------------------------

TEST_F(FrameLists, ACameraKeptAcrossAScenChangeIsStillTheMainCameraOfTheNextScene) {
  SceneManager::Register("ListsNext", 61, [](Scene& s) {
    Object* box = s.CreateObject("Box");
    box->AddComponent<MeshRenderer>();
    box->transform().SetPosition({0, 0, 10});
  });
  Object* camObject = CreateObject("Eye");
  camObject->SetTag("MainCamera");
  auto* cam = camObject->AddComponent<Camera>();
  DontDestroyOnLoad(camObject);
  Object* spare = CreateObject("Spare");
  spare->SetTag("MainCamera");
  spare->AddComponent<Camera>();
  EXPECT_EQ(Camera::main(), cam) << "the first tagged camera";
  cam->SetEnabled(false);
  EXPECT_EQ(Camera::main(), spare->GetComponent<Camera>());
  cam->SetEnabled(true);

  SceneManager::LoadScene("ListsNext");
  EXPECT_EQ(Camera::main(), cam);
  EXPECT_EQ(Camera::allCameras(), std::vector<Camera*>{cam});
  RunFrames(1);
  auto* box = Find("Box")->GetComponent<MeshRenderer>();
  EXPECT_TRUE(box->isVisible()) << "the new scene's render system sees the camera that came along";
}

}  // namespace

// The transforms' change signal: what a pose-mirroring system (physics) visits instead of all
// it mirrors.
TEST(TransformChanges, ListsEachWatchedTransformOnceUntilTaken) {
  Engine e;
  Scene& s = e.activeScene();
  Object* a = s.CreateObject("A");
  Object* b = s.CreateObject("B", a);
  Object* quiet = s.CreateObject("Quiet");
  TransformChanges changes;
  a->transform().Watch(changes);
  b->transform().Watch(changes);
  b->transform().Watch(changes);  // a second watcher of the same transform
  auto take = [&] {
    std::vector<std::string> got;
    changes.Take([&](Transform& t) { got.push_back(t.object().name()); });
    return got;
  };

  a->transform().SetPosition({1, 0, 0});
  a->transform().SetRotation(AngleAxis(30, kUp));
  quiet->transform().SetPosition({5, 0, 0});
  EXPECT_EQ(take(), std::vector<std::string>{"A"}) << "a parent's move changes no child's own pose";
  EXPECT_TRUE(take().empty());

  b->transform().SetLocalScale({2, 2, 2});
  b->transform().Unwatch(changes);
  EXPECT_EQ(take(), std::vector<std::string>{"B"}) << "still watched once";
  b->transform().SetLocalPosition({0, 1, 0});
  b->transform().Unwatch(changes);
  EXPECT_TRUE(take().empty()) << "the last watcher gone, the transform leaves the list";
  b->transform().SetLocalPosition({0, 2, 0});
  EXPECT_TRUE(take().empty());

  // Changes made while the list is taken wait for the next take; a transform freed while
  // listed leaves the list.
  Object* c = s.CreateObject("C");
  c->transform().Watch(changes);
  c->transform().SetPosition({1, 1, 1});
  a->transform().SetPosition({2, 0, 0});
  std::vector<std::string> got;
  changes.Take([&](Transform& t) {
    got.push_back(t.object().name());
    if (&t == &a->transform()) a->transform().SetPosition({3, 0, 0});
  });
  EXPECT_EQ(got, (std::vector<std::string>{"C", "A"}));
  EXPECT_EQ(take(), std::vector<std::string>{"A"});
  c->transform().SetPosition({2, 2, 2});
  Destroy(c);
  e.activeScene().PurgeDestroyed();
  EXPECT_TRUE(take().empty());
  a->transform().Unwatch(changes);
}
