/*
 * Checks the lifecycle of components and scenes by comparing what actually ran with an expected
 * order. Recorder appends a line to the shared g_calls log in each callback, and the fixture
 * empties that log before every test. The tests build objects, advance time with RunFrames or
 * RunSeconds, then compare the log or count entries in it. Blinker does the same job for sequences
 * and delayed calls with plain counters. The remaining tests cover scene changes, path and
 * component look-ups, and re-parenting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "tests/support/TestSupport.h"

using namespace engine;

namespace {

// One log for all recorders, so calls of different components stand in the order they really
// happened.
std::vector<std::string> g_calls;

class Recorder : public Component {
 public:
  // Tests rename a recorder only after AddComponent returns. On an active object awake and enable
  // have run by then, so those two entries still carry "r" while later ones carry the new id.
  std::string id = "r";
  void OnAwake() override { g_calls.push_back(id + ".awake"); }
  void OnEnable() override { g_calls.push_back(id + ".enable"); }
  void OnStart() override { g_calls.push_back(id + ".start"); }
  void OnFrame() override { g_calls.push_back(id + ".frame"); }
  void OnLateFrame() override { g_calls.push_back(id + ".late"); }
  void OnPhysicsStep() override { g_calls.push_back(id + ".physics"); }
  void OnDisable() override { g_calls.push_back(id + ".disable"); }
  void OnDestroy() override { g_calls.push_back(id + ".destroy"); }
};

class Lifecycle : public testsupport::EngineTest {
 protected:
  // The log is cleared after the base set-up, so nothing left by an earlier test or logged during
  // set-up is counted.
  void SetUp() override {
    EngineTest::SetUp();
    g_calls.clear();
  }
  // Counts whole entries, not parts of them: "r.start" does not match "keeper.start".
  static size_t CountOf(const std::string& call) { return size_t(std::count(g_calls.begin(), g_calls.end(), call)); }
};

TEST_F(Lifecycle, CallsComeInFrameOrderWithStartBeforeTheFirstFrame) {
  Object* o = scene().CreateObject("A");
  o->AddComponent<Recorder>();
  // Awake and enable run inside AddComponent, before any frame; start waits for the first frame.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.awake", "r.enable"}));
  g_calls.clear();
  RunFrames(1);  // 1/60 s: no physics step owed yet
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.start", "r.frame", "r.late"}));
  g_calls.clear();
  RunFrames(1);  // 2/60 s >= 0.02 s: one physics step before the frame call
  EXPECT_EQ(g_calls, (std::vector<std::string>{"r.physics", "r.frame", "r.late"}));
}

TEST_F(Lifecycle, InactiveObjectsAndDisabledComponentsGetNoCalls) {
  Object* parent = scene().CreateObject("Parent");
  Object* child = scene().CreateObject("Child", parent);
  // The parent must be inactive before the component is added, since adding it under an active one
  // would call awake at once.
  parent->SetActive(false);
  auto* r = child->AddComponent<Recorder>();
  RunFrames(3);
  EXPECT_TRUE(g_calls.empty()) << "a component under an inactive parent is not even awake";
  parent->SetActive(true);
  RunFrames(1);
  EXPECT_EQ(CountOf("r.awake"), 1u);
  EXPECT_EQ(CountOf("r.start"), 1u);
  r->SetEnabled(false);
  // Cleared after SetEnabled(false), so the disable entry is gone and the empty log below speaks
  // for the three frames alone.
  g_calls.clear();
  RunFrames(3);
  EXPECT_TRUE(g_calls.empty());
  r->SetEnabled(true);
  RunFrames(1);
  EXPECT_EQ(CountOf("r.start"), 0u) << "start runs once in a component's life";
  EXPECT_EQ(CountOf("r.frame"), 1u);
}

TEST_F(Lifecycle, DestroyedReferencesReadMissingAtOnceAndMemoryGoesAtFrameEnd) {
  Object* o = scene().CreateObject("Doomed");
  Object* child = scene().CreateObject("Kid", o);
  auto* r = child->AddComponent<Recorder>();
  // The references are taken while everything is alive; the checks after Destroy go through them
  // and not through the raw pointers.
  Ref<Object> ro(o), rc(child);
  Ref<Recorder> rr(r);
  RunFrames(1);
  Destroy(o);
  EXPECT_FALSE(ro);
  EXPECT_FALSE(rc) << "children die with their parent";
  EXPECT_FALSE(rr);
  EXPECT_TRUE(rr.WasDestroyed());
  EXPECT_EQ(scene().Find("Doomed"), nullptr);
  // The destroy callback has already run when Destroy returns, even for a component on a child,
  // though the memory stays until the frame's end.
  EXPECT_EQ(CountOf("r.destroy"), 1u);
  EXPECT_THROW(rr->id, MissingReference);
  g_calls.clear();
  RunFrames(2);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_TRUE(scene().objects().empty());
}

TEST_F(Lifecycle, AComponentThatThrowsIsLoggedAndTheFrameGoesOn) {
  // The thrower's object is created first, so its frame call comes before the recorder's. The
  // recorder's entry therefore shows that the pass went on after the exception.
  struct Thrower : Component {
    void OnFrame() override { throw std::runtime_error("boom"); }
  };
  scene().CreateObject("T")->AddComponent<Thrower>();
  scene().CreateObject("R")->AddComponent<Recorder>();
  RunFrames(1);
  EXPECT_EQ(CountOf("r.frame"), 1u);
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "boom"));
}

// ---- sequences and delayed calls ------------------------------------------------------------

class Blinker : public Component {
 public:
  int steps = 0;
  // Negative until Real() gets past its wait, so a value above 0 proves that it resumed.
  double realAt = -1;
  // The value of steps marks how far the sequence got: 1 before the wait, 2 after one second of
  // game time, 3 set inside Nested(), 4 once Nested() has ended.
  Sequence Run() {
    steps = 1;
    co_await WaitSeconds(1.0f);
    steps = 2;
    co_await Nested();
    steps = 4;
  }
  // The second wait keeps steps 3 and 4 in different frames, so a test can see in which frame the
  // caller resumes.
  Sequence Nested() {
    co_await NextFrame();
    steps = 3;
    co_await NextFrame();
  }
  Sequence Real() {
    co_await WaitRealSeconds(0.5f);
    realAt = Time::realtimeSinceStartup();
  }
  int pings = 0;
  void Ping() { ++pings; }
};

TEST_F(Lifecycle, SequencesWaitGameTimeAndStandStillAtTimeScaleZero) {
  auto* b = scene().CreateObject("B")->AddComponent<Blinker>();
  b->StartSequence(b->Run());
  EXPECT_EQ(b->steps, 1) << "a sequence runs at once until its first wait";
  // Set while Run() is already suspended in its one-second wait. The two seconds run below would
  // be twice enough if that wait followed real time.
  Time::SetTimeScale(0);
  b->StartSequence(b->Real());
  RunSeconds(2);
  EXPECT_EQ(b->steps, 1) << "scaled waits stand still at time scale 0";
  EXPECT_GT(b->realAt, 0) << "real-time waits go on";
  Time::SetTimeScale(1);
  RunSeconds(0.9);
  EXPECT_EQ(b->steps, 1);
  // Runs 0.9 s and then up to 0.2 s more, so frame rounding around the one-second mark does not
  // matter. It stops as soon as steps is 2, which the frame-by-frame checks below rely on.
  ASSERT_TRUE(runner().RunUntil([&] { return b->steps == 2; }, 0.2));
  RunFrames(1);
  EXPECT_EQ(b->steps, 3);
  RunFrames(1);
  EXPECT_EQ(b->steps, 4) << "the caller goes on in the frame its nested sequence ends";
}

TEST_F(Lifecycle, SequencesAndDelayedCallsEndWithTheirOwner) {
  auto* b = scene().CreateObject("B")->AddComponent<Blinker>();
  b->StartSequence(b->Run());
  b->Invoke(&Blinker::Ping, 0.5f);
  b->InvokeRepeating(&Blinker::Ping, 0.1f, 0.1f);
  // Destroys the owner with everything pending: the repeating call is due at 0.1 s, the single one
  // at 0.5 s and the sequence at 1 s, all within the two seconds that follow.
  Destroy(&b->object());
  RunSeconds(2);  // must not touch the freed component (the sanitizer build would tell)
  EXPECT_EQ(engine().scheduler().sequenceCount(), 0u);
}

TEST_F(Lifecycle, DelayedCallsRunOnAFollowingFrameAndRepeat) {
  auto* b = scene().CreateObject("B")->AddComponent<Blinker>();
  b->Invoke(&Blinker::Ping, 0);
  EXPECT_EQ(b->pings, 0);
  EXPECT_TRUE(b->IsInvoking(&Blinker::Ping));
  RunFrames(1);
  EXPECT_EQ(b->pings, 1) << "a delay of 0 runs on the next frame";
  b->InvokeRepeating(&Blinker::Ping, 0.5f, 0.25f);
  RunSeconds(1.0);  // 0.5, 0.75, 1.0
  // One ping from the earlier Invoke plus three from the repeating call.
  EXPECT_EQ(b->pings, 4);
  b->CancelInvoke(&Blinker::Ping);
  RunSeconds(1.0);
  EXPECT_EQ(b->pings, 4);
}

// ---- scenes ------------------------------------------------------------------------------------

class Marker : public Component {};

TEST_F(Lifecycle, SceneChangeDestroysWhatDoesNotSurvive) {
  SceneManager::Register("LifeA", 50, [](Scene& s) { s.CreateObject("InA"); });
  SceneManager::Register("LifeB", 51, [](Scene& s) { s.CreateObject("InB"); });
  // Outside a frame the switch happens before LoadScene returns, so the objects created next
  // belong to LifeA.
  SceneManager::LoadScene("LifeA");
  Object* keeper = CreateObject("Keeper");
  keeper->AddComponent<Recorder>()->id = "keeper";
  Object* kid = CreateObject("KeeperKid", keeper);
  DontDestroyOnLoad(kid);  // takes the whole tree from its root
  Ref<Object> inA(Find("InA"));
  SceneManager::LoadScene("LifeB");
  EXPECT_EQ(SceneManager::activeName(), "LifeB");
  EXPECT_EQ(SceneManager::activeBuildIndex(), 51);
  EXPECT_FALSE(inA);
  ASSERT_NE(Find("Keeper"), nullptr);
  EXPECT_NE(Find("Keeper/KeeperKid"), nullptr);
  EXPECT_NE(Find("InB"), nullptr);
  RunFrames(1);
  // No frame ran between creating the keeper and the second load, so its start was still owed. It
  // comes once, in the first frame of the new scene.
  EXPECT_EQ(CountOf("keeper.start"), 1u);
  EXPECT_EQ(CountOf("keeper.destroy"), 0u);
}

TEST_F(Lifecycle, LoadInsideAFrameSwitchesAtItsEndAndUnknownNamesChangeNothing) {
  SceneManager::Register("LifeC", 52, [](Scene& s) { s.CreateObject("InC"); });
  struct Loader : Component {
    std::string target;
    // Asks for the target again in every frame. The failed request leaves this component alive, so
    // the test only has to change target to try a scene that exists.
    void OnFrame() override {
      SceneManager::LoadScene(target);
      ranAfterRequest = SceneManager::activeName() == "Test";
    }
    bool ranAfterRequest = false;
  };
  auto* l = CreateObject("L")->AddComponent<Loader>();
  l->target = "Nowhere";
  RunFrames(1);
  EXPECT_EQ(SceneManager::activeName(), "Test");
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "Scene 'Nowhere' cannot be loaded"));
  l->target = "LifeC";
  RunFrames(1);
  EXPECT_EQ(SceneManager::activeName(), "LifeC");
}

TEST_F(Lifecycle, AsyncLoadHeldAtNinetyPercentActivatesWhenAllowed) {
  SceneManager::Register("LifeD", 53, [](Scene& s) { s.CreateObject("InD"); });
  auto op = SceneManager::LoadSceneAsync("LifeD");
  // Set before any frame runs, so the load cannot activate before the test allows it.
  op->allowSceneActivation = false;
  EXPECT_FLOAT_EQ(op->progress(), 0);
  RunFrames(10);
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(SceneManager::activeName(), "Test");
  bool completed = false;
  // Subscribed while the load is held back, so the event is still to come and fires in the frame
  // that activates the scene.
  op->completed.Subscribe([&] { completed = true; });
  op->allowSceneActivation = true;
  RunFrames(1);
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(completed);
  EXPECT_FLOAT_EQ(op->progress(), 1);
  EXPECT_EQ(SceneManager::activeName(), "LifeD");
}

TEST_F(Lifecycle, PathAndComponentLookUps) {
  Object* car = CreateObject("Car");
  Object* models = CreateObject("Wheel Models", car);
  Object* fl = CreateObject("FL", models);
  Object* fr = CreateObject("FR", models);
  // One marker sits on the root and one on FR itself, so the ancestor search from FR shows whether
  // it skips its own object.
  car->AddComponent<Marker>();
  fr->AddComponent<Marker>();
  fl->SetTag("Wheel");
  fr->SetTag("Wheel");
  EXPECT_EQ(Find("Car/Wheel Models/FL"), fl);
  EXPECT_EQ(Find("Car/Wheel Models/XX"), nullptr);
  // Both wheels carry the tag; the one created first is returned.
  EXPECT_EQ(FindWithTag("Wheel"), fl);
  EXPECT_EQ(FindAllWithTag("Wheel").size(), 2u);
  EXPECT_EQ(fl->FindAncestorWith<Marker>(), car->GetComponent<Marker>());
  EXPECT_EQ(fr->FindAncestorWith<Marker>(), car->GetComponent<Marker>()) << "the search starts at the parent";
  EXPECT_EQ(FindObjectsOfType<Marker>().size(), 2u);
  // The object itself is left out, a parent comes before its children, and siblings keep creation
  // order.
  EXPECT_EQ(car->Descendants(), (std::vector<Object*>{models, fl, fr}));
  models->SetActive(false);
  EXPECT_EQ(Find("Car/Wheel Models/FL"), nullptr) << "paths search active objects";
  // FR is inactive through its parent, so only the marker on the car is still found.
  EXPECT_EQ(FindObjectsOfType<Marker>().size(), 1u);
}

TEST_F(Lifecycle, ReparentingKeepsWorldOrLocalPose) {
  Object* a = CreateObject("A");
  Object* b = CreateObject("B");
  a->transform().SetPosition({10, 0, 0});
  a->transform().SetRotation(AngleAxis(90, kUp));
  b->transform().SetPosition({10, 0, 5});
  b->SetParent(a, true);
  EXPECT_NEAR(glm::distance(b->transform().position(), Vec3(10, 0, 5)), 0, 1e-4);
  // Turned 90 degrees about up, A faces +x and its own +x axis points along world -z. B lies 5
  // along world +z from A, which is -5 on A's x axis.
  EXPECT_NEAR(glm::distance(b->transform().localPosition(), Vec3(-5, 0, 0)), 0, 1e-4);
  Object* c = CreateObject("C");
  c->transform().SetLocalPosition({0, 0, 1});
  c->SetParent(a, false);
  EXPECT_NEAR(glm::distance(c->transform().position(), Vec3(11, 0, 0)), 0, 1e-4) << "local pose kept, +z turned to +x";
  EXPECT_NEAR(glm::distance(a->transform().forward(), Vec3(1, 0, 0)), 0, 1e-5);
  // C stands at (11, 0, 0), so the target lies straight along world +z. The result must be a world
  // direction, although the parent is turned.
  c->transform().LookAt({11, 0, 10});
  EXPECT_NEAR(glm::distance(c->transform().forward(), Vec3(0, 0, 1)), 0, 1e-5);
}

}  // namespace
