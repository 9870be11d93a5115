// The engine's rooms client against a real roomsd: connecting, lobby, rooms, networked copies
// made before they wake, remote calls by operation name, the state stream, and the local path
// outside a room.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "platform/online/BotClient.h"
#include "platform/online/NetworkObject.h"
#include "platform/online/Register.h"
#include "platform/online/RoomsClient.h"
#include "tests/online/RoomsdProcess.h"
#include "tests/support/TestSupport.h"

namespace {

using platform::BotClient;
using platform::NetworkObject;
using platform::RoomsClient;
namespace wire = platform::wire;

// A car stand-in: streams its position and one input, and takes a paint call.
class NetProbe : public engine::Component, public platform::StreamObserver {
 public:
  // Starts at -1 because 0 is a real answer, the view number of a copy made outside a room. So -1
  // can only mean that the object never woke.
  int viewAtAwake = -1;
  std::vector<engine::Value> paints;
  engine::Vec3 received{0.0f};
  float gas = 0;
  int packets = 0;
  // The NetworkObject is used without a null check, so a template that holds this probe must add
  // one too.
  void OnAwake() override { viewAtAwake = object().GetComponent<NetworkObject>()->viewID(); }
  void SetCarColorRPC(const engine::Value& data) { paints.push_back(data); }
  // One method serves both directions, and the reads must follow the order of the writes: the
  // input first, then the position. The third read has to fail, which shows that a frame holds
  // nothing beyond the two values sent.
  void OnSerializeNetworkView(platform::StateStream& s) override {
    if (s.isWriting()) {
      s.SendNext(0.5f);
      s.SendNext(transform().position());
    } else {
      ++packets;
      EXPECT_TRUE(s.ReceiveNext(gas));
      EXPECT_TRUE(s.ReceiveNext(received));
      int32_t extra;
      EXPECT_FALSE(s.ReceiveNext(extra));
    }
  }
  // Remote calls find the method by this text, so it must match the name given to RPC and the one
  // the bot sends.
  static void Describe(engine::Fields<NetProbe>& f) { f.Operation("SetCarColorRPC", &NetProbe::SetCarColorRPC); }
};

class RoomsClientTest : public testsupport::EngineTest {
 protected:
  void Register() override {
    EngineTest::Register();
    platform::RegisterOnlineComponents();
    engine::RegisterComponent<NetProbe>("NetProbe");
    // Both sides name this template by its path: the client in Instantiate, and the bot in its
    // message, from which the client builds the remote copy.
    engine::Resources::RegisterTemplate("Test/NetCar", [](engine::Scene& s, engine::Object* parent) {
      engine::Object* o = s.CreateObject("NetCar", parent);
      o->AddComponent<NetworkObject>();
      o->AddComponent<NetProbe>();
      return o;
    });
  }
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_TRUE(server.running());
    // The settings belong to the one shared client, so each test points them at its own server
    // before connecting.
    client().settings.host = "127.0.0.1";
    client().settings.port = server.port();
  }
  RoomsClient& client() { return RoomsClient::Get(); }
  // Frames until pred holds, the network running on the wall clock meanwhile.
  bool Frames(const std::function<bool()>& pred, BotClient* bot = nullptr, int ms = 3000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The bot has no thread of its own here. It is polled after each frame on the same thread, so
    // a predicate can read its counts without locking, and a test that waits on the bot must pass
    // it in or its messages stay unread.
    while (!pred()) {
      if (std::chrono::steady_clock::now() > until) return false;
      RunFrames(1);
      if (bot) bot->Poll(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
  // Each request is sent only after the state needed for it has arrived: connected, then in the
  // lobby, then refused a random room, then in the created one. The helper returns void because
  // fatal gtest assertions need that.
  void IntoNewRoom() {
    ASSERT_TRUE(client().ConnectUsingSettings("DRIVE V3.1"));
    ASSERT_TRUE(Frames([&] { return client().state() == platform::ClientState::ConnectedToMaster; }));
    ASSERT_TRUE(client().JoinLobby());
    ASSERT_TRUE(Frames([&] { return client().inLobby(); }));
    std::string failed;
    client().JoinRandomFailed.Subscribe([&](std::string why) { failed = why; });
    ASSERT_TRUE(client().JoinRandomRoom({{"levelIndex", engine::Value(4)}}, 0));
    ASSERT_TRUE(Frames([&] { return !failed.empty(); }));
    wire::RoomOptions o;
    // The bot later searches for levelIndex 4, which this room carries as a custom value and also
    // names among its lobby keys.
    o.maxPlayers = 6, o.custom = {{"levelIndex", engine::Value(4)}}, o.lobbyKeys = {"levelIndex"};
    ASSERT_TRUE(client().CreateRoom("1234", o));
    ASSERT_TRUE(Frames([&] { return client().inRoom(); }));
  }
  testsupport::RoomsdProcess server;
};

TEST_F(RoomsClientTest, ObjectsCallsAndStatesReachTheOtherPlayerBothWays) {
  IntoNewRoom();
  client().SetNickName("me");
  EXPECT_EQ(client().roomName(), "1234");
  engine::Object* mine = client().Instantiate("Test/NetCar", {5, 0, 7}, engine::Quat(1, 0, 0, 0));
  ASSERT_TRUE(mine);
  auto* net = mine->GetComponent<NetworkObject>();
  auto* probe = mine->GetComponent<NetProbe>();
  EXPECT_EQ(probe->viewAtAwake, net->viewID()) << "the identity is set before the object wakes";
  // A view number is the player's number times 1000 plus a counter: the first player's first
  // object gets 1 * 1000 + 1 = 1001.
  EXPECT_EQ(net->viewID(), 1001);
  EXPECT_TRUE(net->IsMine());
  net->RPC("SetCarColorRPC", platform::RpcTarget::AllBuffered, {engine::Value(1001), engine::Value(1.0)});
  EXPECT_EQ(probe->paints.size(), 1u) << "an all-players call runs on the sender at once";

  BotClient bot;
  ASSERT_TRUE(bot.Connect("127.0.0.1", server.port(), "DRIVE V3.1", "bot"));
  // The bot joins after the paint call was made, so it can only receive that call because the
  // server kept it for late joiners.
  bot.Send(wire::JoinRandom{{{"levelIndex", engine::Value(4)}}, 0});
  engine::Vec3 seen{0.0f};
  bot.onState = [&](int32_t v, const platform::state::Frame& f) {
    platform::state::FrameReader r(f);
    float g;
    // The float has to be read before the position because the probe writes it first. Frames for
    // other views are ignored.
    if (v == 1001 && r.Read(g)) r.Read(seen);
  };
  // The position starts at zero, so x = 5 proves that a state frame arrived and not just the
  // object.
  ASSERT_TRUE(Frames([&] { return bot.Count<wire::Rpc>() > 0 && seen.x == 5.0f; }, &bot));
  EXPECT_EQ(bot.Last<wire::Instantiated>()->object.path, "Test/NetCar");
  EXPECT_EQ(bot.Last<wire::Rpc>()->method, "SetCarColorRPC");
  EXPECT_EQ(seen.z, 7.0f);
  ASSERT_TRUE(Frames([&] { return client().players().size() == 2; }, &bot));
  EXPECT_EQ(client().PlayerName(bot.self()), "bot");

  // The bot's car arrives as a remote copy that takes calls and reads the stream.
  int32_t view = bot.self() * 1000 + 1;
  // The owner goes out as 0, yet the copy reports the bot's number below, so ownership does not
  // come from what the sender wrote.
  bot.Send(wire::Instantiate{{view, 0, "Test/NetCar", {1, 2, 3}, engine::Quat(1, 0, 0, 0)}});
  ASSERT_TRUE(Frames([&] { return client().FindView(view) != nullptr; }, &bot));
  NetworkObject* theirs = client().FindView(view);
  EXPECT_FALSE(theirs->IsMine());
  EXPECT_EQ(theirs->ownerActorNr(), bot.self());
  EXPECT_EQ(theirs->ownerName(), "bot");
  EXPECT_EQ(theirs->transform().position(), engine::Vec3(1, 2, 3));
  // The packed arguments are a list with one element that is itself a list, since the operation
  // takes a single value.
  bot.Send(wire::Rpc{view, 0, wire::Target::AllBuffered, "SetCarColorRPC", wire::PackArgs({engine::Value(engine::Value::List{engine::Value(7)})})});
  auto* theirProbe = theirs->object().GetComponent<NetProbe>();
  platform::state::Frame f;
  f.Add(0.25f), f.Add(engine::Vec3(10, 0, -3));
  // The predicate sends a frame each time it is tested, because one frame cannot bring the packet
  // count past 2.
  ASSERT_TRUE(Frames([&] {
    bot.SendState(view, f);
    return theirProbe->paints.size() == 1 && theirProbe->packets > 2;
  }, &bot));
  EXPECT_EQ(theirProbe->received, engine::Vec3(10, 0, -3));
  // The tolerance is half a step. 0.25 is 63.75 steps, so the nearest is 64/255, about 0.251,
  // which is off by roughly 0.001.
  EXPECT_NEAR(theirProbe->gas, 0.25f, 0.5f / 255) << "inputs travel in steps of 1/255";
  EXPECT_EQ(probe->packets, 0) << "the owner's copy never reads";

  // The bot leaves: the client hears of it and its car goes.
  int left = 0;
  client().PlayerLeftRoom.Subscribe([&](int n) { left = n; });
  // Copied before the disconnect, so the later comparison does not depend on what the bot reports
  // once it is gone.
  int32_t number = bot.self();
  // The reference turns false when the object is destroyed, while the raw pointer must not be used
  // after that.
  engine::Ref<engine::Object> gone(&theirs->object());
  bot.Disconnect();
  // The bot is no longer polled, and the wait is longer than the default because the server has to
  // notice the departure and pass it on.
  ASSERT_TRUE(Frames([&] { return left != 0 && !gone; }, nullptr, 5000));
  EXPECT_EQ(left, number);
  EXPECT_EQ(client().FindView(view), nullptr);
}

TEST_F(RoomsClientTest, OutsideARoomACopyIsMineAndItsCallsReachNobody) {
  engine::Object* o = client().Instantiate("Test/NetCar", {0, 0, 0}, engine::Quat(1, 0, 0, 0));
  ASSERT_TRUE(o);
  auto* net = o->GetComponent<NetworkObject>();
  EXPECT_TRUE(net->IsMine());
  EXPECT_EQ(net->viewID(), 0);
  // Inside a room this same target runs the operation on the sender at once. With view 0 there is
  // no room to address, so not even the local probe is painted.
  net->RPC("SetCarColorRPC", platform::RpcTarget::AllBuffered, {engine::Value(1)});
  EXPECT_TRUE(o->GetComponent<NetProbe>()->paints.empty());
  // A path with no registered template gives null rather than an empty object, so callers have to
  // check the result.
  EXPECT_EQ(client().Instantiate("Test/Nothing", {0, 0, 0}, engine::Quat(1, 0, 0, 0)), nullptr);
}

TEST_F(RoomsClientTest, ConnectingToNobodyEndsInDisconnectedAfterTheTimeOut) {
  server.Stop();
  client().settings.connectTimeoutSeconds = 0.3;
  std::string why;
  client().Disconnected.Subscribe([&](std::string w) { why = w; });
  // True means only that the attempt has begun. The failure comes later through Disconnected, and
  // the wait of 3000 ms leaves ten times the 0.3 second limit for it.
  ASSERT_TRUE(client().ConnectUsingSettings("DRIVE V3.1"));
  ASSERT_TRUE(Frames([&] { return !why.empty(); }));
  EXPECT_EQ(client().state(), platform::ClientState::Disconnected);
}

TEST_F(RoomsClientTest, LeavingTheRoomKeepsOwnObjectsAsLocalOnes) {
  IntoNewRoom();
  engine::Object* mine = client().Instantiate("Test/NetCar", {0, 0, 0}, engine::Quat(1, 0, 0, 0));
  ASSERT_TRUE(mine);
  client().Disconnect();
  // One frame lets any destruction queued by the disconnect take effect, so that the check for a
  // living object means something.
  RunFrames(1);
  ASSERT_TRUE(mine->IsAlive());
  EXPECT_TRUE(mine->GetComponent<NetworkObject>()->IsMine());
  EXPECT_EQ(client().state(), platform::ClientState::Disconnected);
  EXPECT_TRUE(client().ConnectUsingSettings("DRIVE V3.1")) << "a later connect works";
  ASSERT_TRUE(Frames([&] { return client().connected(); }));
}

}  // namespace
