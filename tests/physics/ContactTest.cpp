// Trigger enter / stay / exit, exits when the other collider goes away, and collision stay.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/Log.h"

#include "tests/physics/PhysicsFixture.h"

namespace physicstest {
namespace {

using engine::Rigidbody;

// A box flying along +x at 5 m/s without gravity through a 2 m trigger cube at the origin.
struct Crossing {
  engine::Object* gate;
  engine::Object* mover;
  ContactLog* gateLog;
  ContactLog* moverLog;
};

class TriggerTest : public PhysicsTest {
 protected:
  Crossing Cross(Vec3 start = {-5, 0, 0}, Vec3 velocity = {5, 0, 0}) {
    Crossing c;
    c.gate = Trigger("Gate", {0, 0, 0}, {2, 2, 2});
    c.gateLog = c.gate->AddComponent<ContactLog>();
    c.mover = Box("Mover", start);
    auto* rb = c.mover->GetComponent<Rigidbody>();
    rb->useGravity = false;
    rb->SetVelocity(velocity);
    c.moverLog = c.mover->AddComponent<ContactLog>();
    return c;
  }
};

TEST_F(TriggerTest, BodyCrossingATriggerGetsOneEnterOneExitAndAStayEveryStepInside) {
  Crossing c = Cross();
  RunSeconds(3);
  for (ContactLog* log : {c.gateLog, c.moverLog}) {
    EXPECT_EQ(log->enter, 1);
    EXPECT_EQ(log->exit, 1);
    // Inside while |x| < 1.5: 3 m at 5 m/s is 0.6 s, 30 steps of 0.02 s.
    EXPECT_NEAR(log->stay, 30, 2);
  }
  EXPECT_EQ(c.gateLog->lastOther, "Mover");
  EXPECT_EQ(c.moverLog->lastOther, "Gate");
  // A trigger never pushes back.
  EXPECT_NEAR(c.mover->GetComponent<Rigidbody>()->velocity().x, 5, 1e-4f);
  EXPECT_NEAR(c.mover->transform().position().x, -5 + 5 * 3, 0.2f);
  EXPECT_EQ(World().triggerPairCount(), 0u);
}

TEST_F(TriggerTest, TriggerOnAChildOfABodyReportsToTheChildAndToTheBody) {
  // The car's checkpoint collider sits on a child object of the car.
  auto* gate = Trigger("Checkpoint", {0, 0, 0}, {2, 2, 2});
  auto* gateLog = gate->AddComponent<ContactLog>();
  auto* car = Box("Car", {-5, 0, 0});
  auto* rb = car->GetComponent<Rigidbody>();
  rb->useGravity = false;
  rb->SetVelocity({5, 0, 0});
  auto* carLog = car->AddComponent<ContactLog>();
  auto* sensor = scene().CreateObject("ColliderAI", car);
  auto* sensorBox = sensor->AddComponent<engine::BoxCollider>();
  sensorBox->isTrigger = true;
  sensorBox->size = {3, 1, 1};  // reaches further than the car's own box
  auto* sensorLog = sensor->AddComponent<ContactLog>();
  EXPECT_EQ(sensorBox->attachedRigidbody(), rb);

  RunSeconds(3);
  // The gate hears of the car's solid box; two triggers never meet, so the child hears nothing.
  EXPECT_EQ(gateLog->enter, 1);
  EXPECT_EQ(gateLog->lastOther, "Car");
  EXPECT_EQ(carLog->enter, 1);
  EXPECT_EQ(sensorLog->enter, 0);
  // The child trigger itself meets solid things: a static wall.
  auto* wall = scene().CreateObject("Wall");
  wall->transform().SetPosition({20, 0, 0});
  wall->AddComponent<engine::BoxCollider>()->size = {0.5f, 4, 4};
  auto* wallLog = wall->AddComponent<ContactLog>();
  rb->SetVelocity({0, 0, 0});
  car->transform().SetPosition({18.5f, 0, 0});  // only the child trigger reaches the wall
  RunSeconds(0.2);
  EXPECT_EQ(sensorLog->enter, 1);
  EXPECT_EQ(sensorLog->lastOther, "Wall");
  EXPECT_EQ(carLog->enter, 2);  // the body hears of its child's trigger too
  EXPECT_EQ(wallLog->enter, 1);
}

enum class Removal { DestroyObject, DisableCollider, DeactivateObject, DestroyRigidbodyAndCollider };

struct RemovalCase {
  const char* name;
  Removal removal;
};

class TriggerRemovalTest : public TriggerTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(TriggerRemovalTest, OtherColliderGoingAwayInsideExitsOnceAtOnce) {
  Crossing c = Cross({0, 0, 0}, {0, 0, 0});
  RunSeconds(0.2);
  ASSERT_EQ(c.gateLog->enter, 1);
  ASSERT_GT(c.gateLog->stay, 0);

  switch (GetParam().removal) {
    case Removal::DestroyObject: engine::Destroy(c.mover); break;
    case Removal::DisableCollider: c.mover->GetComponent<engine::BoxCollider>()->SetEnabled(false); break;
    case Removal::DeactivateObject: c.mover->SetActive(false); break;
    case Removal::DestroyRigidbodyAndCollider:
      engine::Destroy(c.mover->GetComponent<Rigidbody>());
      engine::Destroy(c.mover->GetComponent<engine::BoxCollider>());
      break;
  }
  // Told at once, while the collider is still in memory.
  EXPECT_EQ(c.gateLog->exit, 1);
  ASSERT_EQ(c.gateLog->exitedBy.size(), 1u);
  EXPECT_EQ(c.gateLog->exitedBy[0], "Mover");
  int stays = c.gateLog->stay;
  RunSeconds(0.5);  // the frame end frees destroyed objects
  EXPECT_EQ(c.gateLog->exit, 1);
  EXPECT_EQ(c.gateLog->stay, stays);
  EXPECT_EQ(c.gateLog->enter, 1);
  EXPECT_EQ(World().triggerPairCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Removals, TriggerRemovalTest,
                         ::testing::Values(RemovalCase{"DestroyObject", Removal::DestroyObject},
                                           RemovalCase{"DisableCollider", Removal::DisableCollider},
                                           RemovalCase{"DeactivateObject", Removal::DeactivateObject},
                                           RemovalCase{"DestroyBodyThenCollider", Removal::DestroyRigidbodyAndCollider}),
                         [](const auto& info) { return std::string(info.param.name); });

// Like a map coin: destroys itself when something enters.
struct SelfDestroyingCoin : engine::Component, engine::ContactListener {
  int* enters = nullptr;  // outlives the coin
  void OnTriggerEnter(engine::Collider&) override {
    ++*enters;
    engine::Destroy(&object());
  }
};

TEST_F(TriggerTest, TriggerDestroyedInItsOwnEnterCallStillReachesEveryReceiverThenExits) {
  auto* coin = Trigger("Coin", {0, 0, 0}, {1, 1, 1});
  int coinEnters = 0;
  coin->AddComponent<SelfDestroyingCoin>()->enters = &coinEnters;
  auto* car = Box("Car", {0, 0, 0});
  car->GetComponent<Rigidbody>()->useGravity = false;
  auto* carLog = car->AddComponent<ContactLog>();
  RunSeconds(0.1);
  EXPECT_EQ(coinEnters, 1);
  EXPECT_EQ(carLog->enter, 1);  // the car still hears of the coin it touched
  EXPECT_EQ(carLog->exit, 1);   // and then that it is gone
  EXPECT_EQ(carLog->stay, 0);   // no stay after the exit
  RunSeconds(0.3);
  EXPECT_EQ(carLog->enter, 1);
  EXPECT_EQ(carLog->exit, 1);
}

struct ThrowingReceiver : engine::Component, engine::ContactListener {
  void OnTriggerEnter(engine::Collider&) override { throw std::runtime_error("broken gate"); }
};

TEST_F(TriggerTest, AFailingReceiverIsLoggedAndTheOthersStillHear) {
  Crossing c = Cross();
  c.gate->AddComponent<ThrowingReceiver>();
  auto* after = c.gate->AddComponent<ContactLog>();  // comes after the failing one
  RunSeconds(3);
  EXPECT_EQ(after->enter, 1);
  EXPECT_EQ(after->exit, 1);
  EXPECT_EQ(c.moverLog->enter, 1);
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "broken gate"));
}

TEST_F(TriggerTest, DisabledReceiversAndInactiveObjectsHearNothing) {
  Crossing c = Cross();
  c.gateLog->SetEnabled(false);
  RunSeconds(3);
  EXPECT_EQ(c.gateLog->enter + c.gateLog->stay + c.gateLog->exit, 0);
  EXPECT_EQ(c.moverLog->enter, 1);
}

TEST_F(TriggerTest, TriggerAddedAroundARestingBodyNoticesIt) {
  Ground();
  auto* box = Box("Box", {0, 0.5f, 0});
  RunSeconds(4);  // asleep by now
  ASSERT_TRUE(box->GetComponent<Rigidbody>()->IsSleeping());
  auto* zone = Trigger("Zone", {0, 1, 0}, {4, 4, 4});
  auto* log = zone->AddComponent<ContactLog>();
  RunSeconds(0.2);
  EXPECT_EQ(log->enter, 1);
  EXPECT_GT(log->stay, 0);
  // Moving the trigger away from it ends the contact.
  zone->transform().SetPosition({20, 1, 0});
  RunSeconds(0.1);
  EXPECT_EQ(log->exit, 1);
}

// Takes another box away from inside its own collision call, the way a game removes a car it
// crashed into, and looks for it with a ray at once.
struct Remover : engine::Component, engine::ContactListener {
  engine::Object* victim = nullptr;
  bool seenByRayAfter = true;
  int victimCallsAtRemoval = -1;
  void OnCollisionStay(const engine::Collision&) override {
    if (!victim) return;
    victimCallsAtRemoval = victim->GetComponent<ContactLog>()->collisionStay;
    Vec3 above = victim->transform().position() + Vec3(0, 2, 0);
    engine::Destroy(victim);
    engine::RaycastHit hit;
    seenByRayAfter = engine::Physics::Raycast(above, {0, -1, 0}, 5, hit) && hit.object() == victim;
    victim = nullptr;
  }
};

TEST_F(PhysicsTest, BoxDestroyedDuringTheCollisionCallsIsGoneAtOnceAndTheOthersStillHear) {
  Ground();
  auto* remover = Box("Remover", {-3, 0.5f, 0});
  auto* victim = Box("Victim", {0, 0.5f, 0});
  auto* bystander = Box("Bystander", {3, 0.5f, 0});
  victim->AddComponent<ContactLog>();
  auto* bystanderLog = bystander->AddComponent<ContactLog>();
  RunSeconds(0.5);
  const size_t colliders = World().colliderCount();
  const int bystanderCalls = bystanderLog->collisionStay;
  remover->AddComponent<Remover>()->victim = victim;
  RunSeconds(0.05);

  const Remover* r = remover->GetComponent<Remover>();
  ASSERT_GE(r->victimCallsAtRemoval, 0);
  EXPECT_FALSE(r->seenByRayAfter);  // queries no longer see it, within the same dispatch
  EXPECT_EQ(World().colliderCount(), colliders - 1);
  EXPECT_GT(bystanderLog->collisionStay, bystanderCalls);
  RunSeconds(0.5);
  EXPECT_NEAR(bystander->transform().position().y, 0.5f, 0.02f);
  EXPECT_EQ(World().bodyCount(), 2u);
}

// Switches its own collider off and on again inside its collision call.
struct Flicker : engine::Component, engine::ContactListener {
  bool done = false;
  void OnCollisionStay(const engine::Collision&) override {
    if (done) return;
    done = true;
    auto* c = GetComponent<engine::BoxCollider>();
    c->SetEnabled(false);
    c->SetEnabled(true);
  }
};

TEST_F(PhysicsTest, ColliderSwitchedOffAndOnWithinACallStaysInTheWorld) {
  Ground();
  auto* box = Box("Box", {0, 0.5f, 0});
  RunSeconds(0.5);
  const size_t colliders = World().colliderCount();
  box->AddComponent<Flicker>();
  RunSeconds(1);
  ASSERT_TRUE(box->GetComponent<Flicker>()->done);
  EXPECT_EQ(World().colliderCount(), colliders);
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.02f);  // still standing on the ground
  auto* log = box->AddComponent<ContactLog>();
  RunSeconds(0.2);
  EXPECT_GT(log->collisionStay, 0);
}

TEST_F(PhysicsTest, RestingBodyGetsCollisionStayWithNormalsPointingAtEachSide) {
  auto* ground = Ground();
  auto* groundLog = ground->AddComponent<ContactLog>();
  auto* box = Box("Box", {0, 0.6f, 0});
  auto* boxLog = box->AddComponent<ContactLog>();
  RunSeconds(1);
  EXPECT_GT(boxLog->collisionStay, 30);
  EXPECT_EQ(boxLog->lastOther, "Ground");
  EXPECT_GT(boxLog->lastContactCount, 0u);
  EXPECT_NEAR(boxLog->lastNormal.y, 1, 1e-3f);  // from the ground towards the box
  EXPECT_EQ(groundLog->lastOther, "Box");
  EXPECT_NEAR(groundLog->lastNormal.y, -1, 1e-3f);
  // Bodies apart get no collision calls.
  auto* far = Box("Far", {10, 5, 0});
  far->GetComponent<Rigidbody>()->useGravity = false;
  auto* farLog = far->AddComponent<ContactLog>();
  RunSeconds(0.5);
  EXPECT_EQ(farLog->collisionStay, 0);
}

}  // namespace
}  // namespace physicstest
