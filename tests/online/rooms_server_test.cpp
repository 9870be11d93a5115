// The rooms server as a real process on 127.0.0.1, met by protocol-level clients: matchmaking,
// buffered calls for late joiners, clean-up, and the checks that keep one client from acting
// through another's objects or hurting the server.
#include <gtest/gtest.h>

#include <memory>

#include "platform/online/BotClient.h"
#include "platform/online/StateCodec.h"
#include "platform/online/Wire.h"
#include "tests/online/CityRoom.h"
#include "tests/online/RoomsdProcess.h"

namespace {

using platform::BotClient;
namespace wire = platform::wire;

using testsupport::CityRoom;
using testsupport::kVersion;

class RoomsServer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.running()) << "roomsd did not start"; }
  // The bot is returned even when connecting failed, since a function with a result cannot use a
  // fatal assertion. The failure is still recorded under the bot's name.
  std::unique_ptr<BotClient> Bot(const std::string& name, const char* version = kVersion) {
    auto b = std::make_unique<BotClient>();
    EXPECT_TRUE(b->Connect("127.0.0.1", server.port(), version, name)) << name;
    return b;
  }
  // Random join of the city's rooms, creating one when none matches, as the game does.
  void JoinCity(BotClient& b, const std::string& roomName) {
    b.Send(wire::JoinLobby{});
    ASSERT_TRUE(b.WaitFor([&] { return b.Count<wire::JoinedLobby>() > 0; }));
    b.Send(wire::JoinRandom{{{"levelIndex", engine::Value(4)}}, 0});
    // Either answer ends the wait, because a refused random join is a normal outcome here and
    // leads to creating a room.
    ASSERT_TRUE(b.WaitFor([&] { return b.Count<wire::JoinedRoom>() > 0 || b.Count<wire::Failed>() > 0; }));
    // The given name is used only when nothing matched. A caller that passes "1501" while room
    // "1500" has space ends up in "1500", and several tests rely on that.
    if (!b.Last<wire::JoinedRoom>()) {
      b.Send(wire::CreateRoom{roomName, CityRoom()});
      ASSERT_TRUE(b.WaitFor([&] { return b.Count<wire::JoinedRoom>() > 0; }));
    }
  }
  // The order of the values is what the receiving callback below depends on: a float, an integer,
  // a flag, then the position that carries x, and last a rotation.
  static platform::state::Frame Car(float x) {
    platform::state::Frame f;
    f.Add(0.5f), f.Add(int32_t(2)), f.Add(true), f.Add(engine::Vec3(x, 0, 0)), f.Add(engine::Quat(1, 0, 0, 0));
    return f;
  }
  testsupport::RoomsdProcess server;
};

TEST_F(RoomsServer, SixPlayersShareARoomTheSeventhAndOtherVersionsGetTheirOwn) {
  std::vector<std::unique_ptr<BotClient>> bots;
  for (int i = 0; i < 7; ++i) {
    bots.push_back(Bot("p" + std::to_string(i)));
    // The names run from "1010" for the first bot to "1016" for the seventh, so a room's name
    // tells which bot created it.
    JoinCity(*bots.back(), "10" + std::to_string(10 + i));
    // Every bot made so far is polled, so the earlier ones keep taking in messages while the later
    // ones join.
    for (auto& b : bots) b->Poll(0);
  }
  std::string first = bots[0]->Last<wire::JoinedRoom>()->room;
  EXPECT_EQ(first, "1010");
  for (int i = 1; i < 6; ++i) EXPECT_EQ(bots[size_t(i)]->Last<wire::JoinedRoom>()->room, first) << i;
  // The list in the join message includes the joiner, so the second player sees two names.
  EXPECT_EQ(bots[1]->Last<wire::JoinedRoom>()->players.size(), 2u);
  // Six players fill the room, so the seventh finds no match and creates one under its own name.
  EXPECT_EQ(bots[6]->Last<wire::JoinedRoom>()->room, "1016");
  // Player numbers are distinct, and the first hears of the others entering.
  EXPECT_NE(bots[0]->self(), bots[1]->self());
  ASSERT_TRUE(bots[0]->WaitFor([&] { return bots[0]->Count<wire::PlayerEntered>() == 5; }));

  auto other = Bot("old", "DRIVE V3.0");
  other->Send(wire::JoinLobby{});
  ASSERT_TRUE(other->WaitFor([&] { return other->Count<wire::RoomList>() > 0; }));
  // A room of the other version exists at this moment, so an empty list shows that versions cannot
  // see each other's rooms.
  EXPECT_TRUE(other->Last<wire::RoomList>()->rooms.empty());
  JoinCity(*other, "1010");  // the same name is free in its own version
  EXPECT_EQ(other->Last<wire::JoinedRoom>()->players.size(), 1u);
}

TEST_F(RoomsServer, RandomJoinHonoursFilterExpectedSizeAndOpenFlag) {
  auto host = Bot("host");
  auto opts = CityRoom();
  // This room has the right levelIndex as well, so only the closed flag can keep the joiners out
  // of it.
  opts.open = false;
  host->Send(wire::CreateRoom{"closed", opts});
  opts.open = true;
  opts.maxPlayers = 4;
  auto host2 = Bot("host2");
  host2->Send(wire::CreateRoom{"four", opts});
  ASSERT_TRUE(host2->WaitFor([&] { return host2->Count<wire::JoinedRoom>() > 0; }));
  // The open room takes four players. An expected size of 0 accepts any room and 4 matches it,
  // while 6 does not. A wrong value and an unknown key must fail as well.
  struct Case {
    wire::Properties filter;
    int expected;
    bool joins;
  } cases[] = {
      {{{"levelIndex", engine::Value(4)}}, 0, true},
      {{{"levelIndex", engine::Value(4)}}, 4, true},
      {{{"levelIndex", engine::Value(4)}}, 6, false},
      {{{"levelIndex", engine::Value(5)}}, 0, false},
      {{{"other", engine::Value(4)}}, 0, false},
  };
  for (auto& c : cases) {
    // Only two cases join, so with the host there are at most three players in a room for four. It
    // cannot fill up and spoil a later case, even if an earlier joiner lingers.
    auto b = Bot("joiner");
    b->Send(wire::JoinRandom{c.filter, c.expected});
    ASSERT_TRUE(b->WaitFor([&] { return b->Count<wire::JoinedRoom>() + b->Count<wire::Failed>() > 0; }));
    ASSERT_EQ(b->Last<wire::JoinedRoom>() != nullptr, c.joins) << "expected size " << c.expected;
    if (c.joins) {
      EXPECT_EQ(b->Last<wire::JoinedRoom>()->room, "four");
    }
  }
}

TEST_F(RoomsServer, LateJoinerGetsObjectsAndBufferedCallsAndLeaversObjectsGo) {
  auto a = Bot("a");
  JoinCity(*a, "1500");
  // View numbers lie in the owner's own range: player 1 uses 1001 and up, player 2 uses 2001 and
  // up.
  int32_t view = a->self() * 1000 + 1;
  a->Send(wire::Instantiate{{view, 0, "NetVehicles/Car", {1, 2, 3}, {1, 0, 0, 0}}});
  wire::Rpc paint{view, 0, wire::Target::AllBuffered, "SetCarColorRPC", wire::PackArgs({engine::Value(engine::Value::List{
                                                                             engine::Value(view), engine::Value(1.0), engine::Value(0.0), engine::Value(0.0)})})};
  a->Send(paint);
  // Sent after the buffered call but before the second player exists, so it has nobody to reach
  // and must not be replayed to the late joiner.
  wire::Rpc once{view, 0, wire::Target::Others, "HonkRPC", wire::PackArgs({})};
  a->Send(once);

  auto b = Bot("b");
  JoinCity(*b, "1501");
  ASSERT_TRUE(b->WaitFor([&] { return b->Count<wire::Rpc>() > 0; }));
  ASSERT_TRUE(b->Last<wire::Instantiated>());
  EXPECT_EQ(b->Last<wire::Instantiated>()->object.view, view);
  // The owner and the sender were both sent as 0, so the numbers checked here were filled in by
  // the server.
  EXPECT_EQ(b->Last<wire::Instantiated>()->object.owner, a->self());
  EXPECT_EQ(b->Last<wire::Rpc>()->method, "SetCarColorRPC");  // the unbuffered one is not kept
  EXPECT_EQ(b->Last<wire::Rpc>()->sender, a->self());
  EXPECT_EQ(b->Count<wire::Rpc>(), 1);

  // States relay to the other player, deltas included.
  int got = 0;
  float lastX = 0;
  b->onState = [&](int32_t v, const platform::state::Frame& f) {
    EXPECT_EQ(v, view);
    platform::state::FrameReader r(f);
    float in;
    int32_t gear;
    bool flag;
    engine::Vec3 pos;
    // Reading stops at the position, although the frame also holds a rotation. A read of the wrong
    // kind returns false and fails the test at once.
    ASSERT_TRUE(r.Read(in) && r.Read(gear) && r.Read(flag) && r.Read(pos));
    lastX = pos.x, ++got;
  };
  for (int i = 1; i <= 20; ++i) {
    a->SendState(view, Car(float(i)));
    a->Poll(2), b->Poll(2);
  }
  // Only the last position is awaited, since it shows that the receiver ends up with the newest
  // state whatever happened to the ones between.
  ASSERT_TRUE(b->WaitFor([&] { return lastX == 20.0f; }));
  // More than half of the 20 states is enough, because the state stream does not promise that each
  // one arrives.
  EXPECT_GT(got, 10);

  // Read before the disconnect, so that the departure message can be compared with the number the
  // player had.
  int32_t aNumber = a->self();
  a->Disconnect();
  ASSERT_TRUE(b->WaitFor([&] { return b->Count<wire::Destroyed>() > 0 && b->Count<wire::PlayerLeft>() > 0; }));
  EXPECT_EQ(b->Last<wire::Destroyed>()->view, view);
  EXPECT_EQ(b->Last<wire::PlayerLeft>()->number, aNumber);
}

TEST_F(RoomsServer, AClientActsOnlyThroughObjectsItOwns) {
  auto a = Bot("a");
  JoinCity(*a, "1600");
  auto b = Bot("b");
  JoinCity(*b, "1601");
  int32_t view = a->self() * 1000 + 1;
  a->Send(wire::Instantiate{{view, 0, "NetVehicles/Car", {0, 0, 0}, {1, 0, 0, 0}}});
  // The second player must know the object before it tries to misuse it, so that the refusals
  // concern a view that really exists.
  ASSERT_TRUE(b->WaitFor([&] { return b->Count<wire::Instantiated>() > 0; }));

  // b tries to repaint, move, and destroy a's car, and to make a view in a's range.
  b->Send(wire::Rpc{view, 0, wire::Target::AllBuffered, "SetCarColorRPC", wire::PackArgs({engine::Value(engine::Value::List{})})});
  b->SendState(view, Car(99));
  b->Send(wire::DestroyObject{view});
  // If the owner is player 1 this is view 1002, a free number but outside the sender's own range,
  // so it must be refused for the range alone.
  b->Send(wire::Instantiate{{view + 1, 0, "NetVehicles/Car", {0, 0, 0}, {1, 0, 0, 0}}});
  float seenX = -1;
  a->onState = [&](int32_t, const platform::state::Frame&) { seenX = 99; };
  // Something that must not arrive cannot be awaited, so both sides are polled for a fixed number
  // of rounds before the counts are read.
  for (int i = 0; i < 30; ++i) a->Poll(5), b->Poll(5);
  EXPECT_EQ(a->Count<wire::Rpc>(), 0);
  EXPECT_EQ(a->Count<wire::Destroyed>(), 0);
  EXPECT_EQ(a->Count<wire::Instantiated>(), 0);
  EXPECT_EQ(seenX, -1);
  // A newcomer sees a's car unharmed and no stray call.
  auto c = Bot("c");
  JoinCity(*c, "1602");
  for (int i = 0; i < 20; ++i) c->Poll(5);
  // Exactly one object means that the original survived the destroy request and that the extra
  // view was never made.
  EXPECT_EQ(c->Count<wire::Instantiated>(), 1);
  EXPECT_EQ(c->Count<wire::Rpc>(), 0);
}

TEST_F(RoomsServer, MalformedMessagesAreDroppedAndAPersistentSenderIsDisconnected) {
  auto good = Bot("good");
  JoinCity(*good, "1700");
  auto bad = Bot("bad");
  JoinCity(*bad, "1701");
  // Each entry fails for a different reason, from unreadable bytes to a well-formed message that
  // comes at the wrong time or breaks a bound.
  const std::string junk[] = {
      std::string("\xff\xff\xff", 3),                     // not msgpack
      wire::EncodeClient(wire::Hello{"again", "x"}),      // hello twice
      std::string("\x92\x09\xc0", 3),                     // a call with nothing in it
      std::string("\x91\xcc\xf0", 3),                     // an unknown operation
      wire::EncodeClient(wire::SetName{std::string(3000, 'n')}),  // a name past its bound
  };
  for (auto& j : junk) bad->SendRaw(wire::kControlChannel, j, true);
  bad->SendRaw(wire::kStateChannel, std::string("\xa1\x00\x01\x81\x01\x00\x00\x00", 8), false);  // a cut body
  for (int i = 0; i < 20; ++i) bad->Poll(5);
  // A handful of bad messages is tolerated: five on the control channel and one on the state
  // channel leave the sender connected. The thirty that follow must pass the limit.
  EXPECT_TRUE(bad->connected());
  for (int i = 0; i < 30; ++i) bad->SendRaw(wire::kControlChannel, junk[0], true);
  EXPECT_TRUE(bad->WaitFor([&] { return !bad->connected(); }, 5000));
  // The server still serves the others.
  good->Send(wire::JoinLobby{});
  ASSERT_TRUE(good->WaitFor([&] { return good->Count<wire::Failed>() + good->Count<wire::JoinedLobby>() > 0; }));
  auto late = Bot("late");
  JoinCity(*late, "1702");
  // The newcomer lands in the first room and not in one named "1702", so that room outlived the
  // removal of the bad sender.
  EXPECT_EQ(late->Last<wire::JoinedRoom>()->room, "1700");
}

TEST_F(RoomsServer, StopsCleanlyOnSigterm) {
  auto a = Bot("a");
  JoinCity(*a, "1800");
  // Zero is the exit status of an orderly end. A process killed by the signal itself would not
  // report it.
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_TRUE(a->WaitFor([&] { return !a->connected(); }, 3000));
}

}  // namespace
