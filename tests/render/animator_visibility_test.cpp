// Animator states, triggers and end events; OnBecameVisible; particles.
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "tests/support/TestSupport.h"

using namespace engine;

namespace {

// Receives animation events by operation name and counts visibility notices.
class Probe : public Component {
 public:
  std::vector<std::string> calls;
  int visible = 0;
  void IntroDone() { calls.push_back("IntroDone"); }
  void Step(int n) { calls.push_back("Step " + std::to_string(n)); }
  void OnBecameVisible() override { ++visible; }
  static void Describe(Fields<Probe>& f) { f.Operation("IntroDone", &Probe::IntroDone).Operation("Step", &Probe::Step); }
};

class AnimationAndVisibility : public testsupport::EngineTest {
 protected:
  void Register() override {
    EngineTest::Register();
    RegisterComponent<Probe>("RenderProbe");
  }
  // An object with an animator whose states are built in code: Intro (0.5 s, then Idle) ->
  // Idle (loops every 1 s) and ShowRims by trigger, back by "HideRims" from any state.
  Animator* MakeAnimator(Probe** probe) {
    Object* o = scene().CreateObject("Garage Camera");
    *probe = o->AddComponent<Probe>();
    auto* a = o->AddComponent<Animator>();
    a->AddState("Intro", 0.5f, false, "Idle").event = "IntroDone";
    auto& idle = a->AddState("Idle", 1.0f, true);
    idle.event = "Step";
    idle.eventArg = Value(7);
    a->AddState("ShowRims", 0.25f);
    a->AddTransition("Idle", "ShowRims", "ShowRims");
    a->AddTransition("Any State", "Idle", "HideRims");
    return a;
  }
};

TEST_F(AnimationAndVisibility, AnimatorRunsStatesAndDeliversEndEventsToOperations) {
  Probe* probe;
  Animator* a = MakeAnimator(&probe);
  EXPECT_EQ(a->currentState(), "Intro");
  int ended = 0;
  a->stateEnded.Subscribe([&](const std::string&) { ++ended; });

  RunSeconds(0.4);
  EXPECT_EQ(a->currentState(), "Intro");
  EXPECT_TRUE(probe->calls.empty());
  RunSeconds(0.2);
  EXPECT_EQ(a->currentState(), "Idle");
  EXPECT_EQ(probe->calls, std::vector<std::string>{"IntroDone"});

  RunSeconds(2.0);  // a looping state sends its event every cycle, with its argument
  EXPECT_EQ(probe->calls, (std::vector<std::string>{"IntroDone", "Step 7", "Step 7"}));
  EXPECT_EQ(ended, 3);
  EXPECT_FALSE(Log::Contains(LogLevel::Error, "no receiver"));
}

TEST_F(AnimationAndVisibility, TriggersWaitForATransitionAndAreConsumedByIt) {
  Probe* probe;
  Animator* a = MakeAnimator(&probe);

  a->SetTrigger("ShowRims");  // no transition out of Intro: the trigger waits
  RunFrames(2);
  EXPECT_EQ(a->currentState(), "Intro");
  EXPECT_TRUE(a->IsTriggerSet("ShowRims"));
  RunSeconds(0.6);  // Intro ends into Idle, where the trigger finally moves on
  EXPECT_EQ(a->currentState(), "ShowRims");
  EXPECT_FALSE(a->IsTriggerSet("ShowRims"));

  RunSeconds(1.0);  // a non-looping state without a next state holds its end
  EXPECT_EQ(a->currentState(), "ShowRims");
  EXPECT_FLOAT_EQ(a->normalizedTime(), 1.0f);

  a->SetTrigger("HideRims");  // from any state
  RunFrames(1);
  EXPECT_EQ(a->currentState(), "Idle");

  a->SetTrigger("ShowRims");
  a->ResetTrigger("ShowRims");
  RunFrames(2);
  EXPECT_EQ(a->currentState(), "Idle");

  a->Play("ShowRims", 0.5f);
  EXPECT_EQ(a->currentState(), "ShowRims");
  EXPECT_FLOAT_EQ(a->stateTime(), 0.125f);
  a->Play("Nowhere");
  EXPECT_EQ(a->currentState(), "ShowRims");
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "no state named Nowhere"));
}

TEST_F(AnimationAndVisibility, AnimatorEventWithoutReceiverIsLoggedAndACallbackCanTakeIt) {
  Object* o = scene().CreateObject("Sign");
  auto* a = o->AddComponent<Animator>();
  a->AddState("Blink", 0.1f).event = "Nobody";
  RunSeconds(0.2);
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "Animation event Nobody of state Blink on Sign has no receiver"));

  std::vector<std::string> seen;
  a->onEvent = [&](const std::string& state, const std::string& event) { seen.push_back(state + ":" + event); };
  a->Play("Blink");
  RunSeconds(0.2);
  EXPECT_EQ(seen, std::vector<std::string>{"Blink:Nobody"});
}

TEST_F(AnimationAndVisibility, OnBecameVisibleIsSentOnceEachTimeBoundsEnterTheMainCameraView) {
  Object* camObj = scene().CreateObject("Main Camera");
  camObj->SetTag("MainCamera");
  camObj->AddComponent<Camera>();

  Object* box = scene().CreateObject("Box");
  auto* probe = box->AddComponent<Probe>();
  auto* r = box->AddComponent<MeshRenderer>();
  box->transform().SetPosition({0, 0, 10});
  Object* behind = scene().CreateObject("Behind");
  auto* behindProbe = behind->AddComponent<Probe>();
  behind->AddComponent<MeshRenderer>();
  behind->transform().SetPosition({0, 0, -10});

  RunFrames(5);
  EXPECT_EQ(probe->visible, 1) << "once, not every frame it stays in view";
  EXPECT_TRUE(r->isVisible());
  EXPECT_EQ(behindProbe->visible, 0);

  box->transform().SetPosition({100, 0, 10});  // far out to the right
  RunFrames(2);
  EXPECT_FALSE(r->isVisible());
  // The view's half-width is 10.26 at this depth: a unit box at x = 11.5 is just outside,
  // at x = 11 its far corner is just inside.
  box->transform().SetPosition({11.5f, 0, 10});
  RunFrames(2);
  EXPECT_EQ(probe->visible, 1);
  box->transform().SetPosition({11.0f, 0, 10});
  RunFrames(2);
  EXPECT_EQ(probe->visible, 2);

  r->SetEnabled(false);
  RunFrames(1);
  r->SetEnabled(true);
  probe->SetEnabled(false);  // a disabled component gets no notice
  RunFrames(2);
  EXPECT_EQ(probe->visible, 2);
}

TEST_F(AnimationAndVisibility, ParticleSystemEmitsLivesAndEnds) {
  Object* o = scene().CreateObject("Coin Burst");
  auto* ps = o->AddComponent<ParticleSystem>();  // plays on awake with the defaults
  EXPECT_TRUE(ps->isPlaying());
  ps->Stop();
  ps->Clear();
  EXPECT_FALSE(ps->isPlaying());

  ps->loop = false;
  ps->duration = 0.5f;
  ps->burstCount = 20;
  ps->rateOverTime = 10;
  ps->startLifetime = 1;
  ps->startSpeed = 2;
  ps->coneAngle = 0;
  o->transform().SetEulerAngles({-90, 0, 0});  // emit upwards
  ps->Play();
  EXPECT_EQ(ps->particleCount(), 20);
  ps->Simulate(0.5f);
  EXPECT_EQ(ps->particleCount(), 25) << "the burst plus half a second of the rate";
  EXPECT_FALSE(ps->isEmitting());
  EXPECT_TRUE(ps->isPlaying()) << "its particles are still alive";
  EXPECT_NEAR(ps->particles()[0].position.y, 1.0f, 1e-3);
  EXPECT_NEAR(ps->particles()[0].color.a, 0.5f, 1e-3) << "fades over its life";
  ps->Simulate(0.6f);
  EXPECT_EQ(ps->particleCount(), 5) << "the burst is gone, the later ones live on";
  EXPECT_TRUE(ps->isPlaying());
  ps->Simulate(0.5f);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_FALSE(ps->isPlaying());

  ps->maxParticles = 5;
  ps->Play();
  EXPECT_EQ(ps->particleCount(), 5);
}

}  // namespace
