// A remote copy of a networked car as the state stream moves it: it glides towards the predicted
// pose when near and jumps from 15 units away, takes the owner's paint opaque, and ignores
// packets and values that would break it. No server is needed: a copy with another owner's view is a remote one.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/net/NetworkedCarSync.h"
#include "platform/online/NetworkObject.h"
#include "platform/online/StateCodec.h"
#include "platform/vehicle/VehicleController.h"
#include "tests/support/TestSupport.h"

namespace {

using game::NetworkedCarSync;

struct Packet {
  engine::Vec3 pos{0.0f}, vel{0.0f}, paint{1, 0, 0};
  int32_t wheel = 0;
  float gas = 0.5f;
};

platform::state::Frame Encode(const Packet& p) {
  platform::state::Frame f;
  for (float v : {p.gas, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}) f.Add(v);
  f.Add(int32_t(2)), f.Add(int32_t(1)), f.Add(false), f.Add(false), f.Add(1.0f), f.Add(true), f.Add(false), f.Add(false), f.Add(int32_t(0));
  f.Add(p.pos), f.Add(engine::Quat(1, 0, 0, 0)), f.Add(p.vel), f.Add(p.paint), f.Add(p.wheel);
  return f;
}

class CarSync : public testsupport::GameTest {
 protected:
  NetworkedCarSync* Remote() {
    engine::Object* o = scene().CreateObject("Car");
    o->AddComponent<platform::NetworkObject>()->SetIdentity(2001, 2);
    o->AddComponent<platform::VehicleController>();
    auto* sync = o->AddComponent<NetworkedCarSync>();
    RunFrames(1);
    return sync;
  }
  void Receive(NetworkedCarSync& s, const Packet& p) {
    auto f = Encode(p);
    platform::StateStream in(static_cast<const platform::state::Frame&>(f));
    s.OnSerializeNetworkView(in);
  }
};

TEST_F(CarSync, ARemoteCopyGlidesWhenNearAndJumpsFromFifteenUnits) {
  auto* car = Remote();
  EXPECT_FALSE(car->isMine());
  EXPECT_EQ(car->object().name(), "Car2001") << "named after its view, unique in the room";
  struct Case {
    float distance;
    bool jumps;
  } cases[] = {{14.9f, false}, {15.0f, true}, {40.0f, true}};
  for (auto& c : cases) {
    car->transform().SetPosition({0, 0, 0});
    Receive(*car, Packet{{c.distance, 0, 0}});
    car->OnPhysicsStep();
    float x = car->transform().position().x;
    if (c.jumps)
      EXPECT_FLOAT_EQ(x, c.distance) << c.distance;
    else
      EXPECT_NEAR(x, c.distance * engine::Time::fixedDeltaTime() * NetworkedCarSync::kBlendRate, 1e-3) << c.distance;
  }
}

TEST_F(CarSync, PredictionRunsAheadByTheReceivedVelocity) {
  auto* car = Remote();
  car->transform().SetPosition({0, 0, 0});
  Receive(*car, Packet{{10, 0, 0}, {10, 0, 0}});
  car->updateTime -= 0.2f;  // the packet came 0.2 s before this step
  float before = car->transform().position().x;
  car->OnPhysicsStep();
  // The blend heads for 12, not 10: two units ahead along x.
  float step = engine::Time::fixedDeltaTime() * NetworkedCarSync::kBlendRate;
  EXPECT_NEAR(car->transform().position().x, before + (12 - before) * step, 1e-2);
}

TEST_F(CarSync, PaintArrivesOpaqueAndBrokenValuesAreIgnored) {
  auto* car = Remote();
  Receive(*car, Packet{{1, 2, 3}, {0, 0, 0}, {1, 0, 0}, 0});
  EXPECT_EQ(car->m_OtherCarColor.a, 1.0f);
  EXPECT_EQ(car->m_OtherCarColor.r, 1.0f);
  EXPECT_FLOAT_EQ(car->correctPlayerPos.y, 2.0f);
  // A packet of the wrong shape, and a wheel beyond the catalogue, are refused with a line.
  platform::state::Frame shortOne;
  shortOne.Add(0.1f);
  platform::StateStream in(static_cast<const platform::state::Frame&>(shortOne));
  car->OnSerializeNetworkView(in);
  EXPECT_FLOAT_EQ(car->correctPlayerPos.y, 2.0f);
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "wrong shape was ignored"));
  Receive(*car, Packet{{1, 2, 3}, {0, 0, 0}, {1, 0, 0}, 100000});
  EXPECT_EQ(car->wheel_id, 0);
  EXPECT_TRUE(engine::Log::Contains(engine::LogLevel::Error, "outside the catalogue"));
  // The received inputs drive the copy's controller, which takes them from outside.
  car->OnPhysicsStep();
  auto* vc = car->object().GetComponent<platform::VehicleController>();
  EXPECT_TRUE(vc->externalController);
  EXPECT_FALSE(vc->canControl);
  EXPECT_NEAR(vc->gasInput, 0.5f, 1.0f / 255);
}

}  // namespace
