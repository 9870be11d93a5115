// Rooms across three roomsd nodes that share a registry in a real redis-server: random joins fill
// rooms on any node without a seat taken twice, a node that dies leaves matching within its
// expiry, versions never meet, and a reservation is only good once, in time, on its own room.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "engine/core/Object.h"
#include "platform/online/BotClient.h"
#include "platform/online/Register.h"
#include "platform/online/RoomsClient.h"
#include "platform/online/Wire.h"
#include "tests/online/RedisProcess.h"
#include "tests/online/CityRoom.h"
#include "tests/online/RoomsdProcess.h"
#include "tests/support/TestSupport.h"

namespace {

using platform::BotClient;
namespace wire = platform::wire;

using testsupport::CityRoom;
using testsupport::kVersion;
constexpr int kTtlMs = 1000;
wire::JoinRandom CityJoin() { return wire::JoinRandom{{{"levelIndex", engine::Value(4)}}, 0}; }

std::string Address(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

// One player's random join across the cluster, as the game's client makes it: a redirect moves
// it to the node named (joining with the reservation there, or making the room there); a
// refused join makes a room where it stands.
struct Joiner {
  std::unique_ptr<BotClient> bot = std::make_unique<BotClient>();
  std::string name, version = kVersion;
  uint16_t port = 0;  // the node it is on
  enum { Asking, Done, Broken } phase = Asking;
  size_t seen = 0;
  std::vector<std::string> notes;  // what the servers answered, in order
  std::string room;

  bool Start(uint16_t home) {
    port = home;
    if (!bot->Connect("127.0.0.1", home, version, name)) return false;
    bot->Send(CityJoin());
    return true;
  }
  void Step() {
    if (phase != Asking) return;
    bot->Poll(0);
    while (seen < bot->messages.size()) {
      const wire::ServerMessage m = bot->messages[seen++];  // a copy: a redirect replaces the bot
      if (auto* j = std::get_if<wire::JoinedRoom>(&m)) {
        room = j->room, phase = Done;
        notes.push_back("joined " + room);
      } else if (auto* f = std::get_if<wire::Failed>(&m)) {
        notes.push_back("failed: " + f->reason);
        bot->Send(wire::CreateRoom{"", CityRoom()});
      } else if (auto* r = std::get_if<wire::Redirect>(&m)) {
        notes.push_back("redirect " + r->address + " " + r->room);
        uint16_t to = uint16_t(std::stoi(r->address.substr(r->address.rfind(':') + 1)));
        auto next = std::make_unique<BotClient>();
        if (!next->Connect("127.0.0.1", to, version, name)) return void(phase = Broken);
        bot = std::move(next), seen = 0, port = to;
        if (r->token.empty())
          bot->Send(wire::CreateRoom{"", CityRoom()});
        else
          bot->Send(wire::JoinReserved{r->room, r->token});
        return;
      }
    }
  }
  bool Redirected() const {
    for (auto& n : notes)
      if (n.rfind("redirect", 0) == 0) return true;
    return false;
  }
};

bool RunUntil(std::vector<Joiner*> js, int ms = 8000) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    bool all = true;
    for (auto* j : js) j->Step(), all = all && j->phase != Joiner::Asking;
    if (all) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

class Cluster : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!redis.installed()) GTEST_SKIP() << "redis-server is not installed (scripts/setup installs it): the cluster is not tested";
    ASSERT_TRUE(redis.running()) << "redis-server did not start";
    for (auto& n : nodes) {
      n = std::make_unique<testsupport::RoomsdProcess>(std::vector<std::string>{
          "--registry", redis.url(), "--registry-ttl-ms", std::to_string(kTtlMs), "--reservation-ms", "600"});
      ASSERT_TRUE(n->running()) << "a roomsd node did not start";
    }
    // Every node registered before the first join.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // A player on node `home`, in a room when this returns.
  std::unique_ptr<Joiner> Join(int home, const std::string& name, const char* version = kVersion) {
    auto j = std::make_unique<Joiner>();
    j->name = name, j->version = version;
    EXPECT_TRUE(j->Start(nodes[size_t(home)]->port())) << name;
    EXPECT_TRUE(RunUntil({j.get()})) << name << ": " << testing::PrintToString(j->notes);
    EXPECT_EQ(j->phase, Joiner::Done) << name;
    return j;
  }
  testsupport::RedisProcess redis;
  std::unique_ptr<testsupport::RoomsdProcess> nodes[3];
};

TEST_F(Cluster, SixtyPlayersFillRoomsOfSixAcrossTheNodesWithoutASeatTakenTwice) {
  std::vector<std::unique_ptr<Joiner>> js;
  std::vector<Joiner*> all;
  // Three players at once, one on each node, every 15 ms, all joining side by side: the three
  // race for the last seats of the same rooms.
  for (int t = 0; t < 20; ++t) {
    for (int i = 0; i < 3; ++i) {
      auto j = std::make_unique<Joiner>();
      j->name = "p" + std::to_string(t * 3 + i);
      ASSERT_TRUE(j->Start(nodes[size_t(i)]->port())) << j->name;
      all.push_back(j.get());
      js.push_back(std::move(j));
    }
    auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(15);
    while (std::chrono::steady_clock::now() < next) {
      for (auto* j : all) j->Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ASSERT_TRUE(RunUntil(all)) << "the joins did not settle";
  std::map<std::pair<uint16_t, std::string>, int> seats;
  std::map<uint16_t, int> roomsOn;
  int redirected = 0;
  for (auto& j : js) {
    ASSERT_EQ(j->phase, Joiner::Done) << j->name;
    for (auto& n : j->notes) EXPECT_EQ(n.find("gone or full"), std::string::npos) << j->name << ": a seat was given twice";
    if (++seats[{j->port, j->room}] == 1) ++roomsOn[j->port];
    redirected += j->Redirected();
    // What the room's node says of it: never more than six.
    auto* joined = j->bot->Last<wire::JoinedRoom>();
    ASSERT_TRUE(joined);
    EXPECT_LE(joined->players.size(), 6u) << j->name;
  }
  for (auto& [room, n] : seats) EXPECT_LE(n, 6) << room.second << " on " << room.first;
  int full = 0;
  for (auto& [room, n] : seats) full += n == 6;
  EXPECT_GE(seats.size(), 10u);
  EXPECT_GE(full, 7) << "matching fills the fullest room first, on whichever node: " << seats.size() << " rooms";
  EXPECT_GE(roomsOn.size(), 2u) << "rooms are made on more than one node";
  EXPECT_GT(redirected, 10) << "players were matched into rooms of other nodes";
}

TEST_F(Cluster, AKilledNodesRoomsLeaveMatchingAndOtherVersionsNeverMeetThem) {
  // A room on node 0 with five free seats.
  auto owner = Join(0, "owner");
  ASSERT_EQ(owner->port, nodes[0]->port()) << "the first room of an empty cluster is made where its player is";
  // Node 1 matches its player into it.
  auto guest = Join(1, "guest");
  EXPECT_EQ(guest->port, nodes[0]->port());
  EXPECT_EQ(guest->room, owner->room);
  // Another version never meets it.
  auto other = Join(1, "other", "DRIVE V9");
  for (auto& n : other->notes) EXPECT_EQ(n.find(owner->room), std::string::npos) << n;

  nodes[0]->Kill();
  auto killedAt = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(kTtlMs + 200));
  // Within the expiry the dead node's room and the node itself are gone from matching: players
  // are matched or placed on the live nodes only.
  for (int i = 0; i < 6; ++i) {
    auto j = Join(1 + i % 2, "after" + std::to_string(i));
    EXPECT_NE(j->port, nodes[0]->port()) << j->notes.front();
    for (auto& n : j->notes) EXPECT_EQ(n.find(Address(nodes[0]->port())), std::string::npos) << n;
  }
  EXPECT_LT(std::chrono::steady_clock::now() - killedAt, std::chrono::seconds(10));
}

TEST_F(Cluster, AReservationIsGoodOnceInTimeAndOnItsOwnRoomOnly) {
  // Rooms of the same name on nodes 0 and 2.
  BotClient owners[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(owners[i].Connect("127.0.0.1", nodes[size_t(i * 2)]->port(), kVersion, "owner"));
    owners[i].Send(wire::CreateRoom{"1500", CityRoom()});
    ASSERT_TRUE(owners[i].WaitFor([&] { return owners[i].self() != 0; }));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the nodes tell the registry
  // A seat reserved from node 1 in one of them, not taken yet.
  BotClient asker;
  ASSERT_TRUE(asker.Connect("127.0.0.1", nodes[1]->port(), kVersion, "asker"));
  asker.Send(CityJoin());
  ASSERT_TRUE(asker.WaitFor([&] { return asker.Last<wire::Redirect>() != nullptr; }));
  wire::Redirect r = *asker.Last<wire::Redirect>();
  ASSERT_EQ(r.room, "1500");
  ASSERT_EQ(r.token.size(), 32u);
  int holder = r.address == Address(nodes[0]->port()) ? 0 : 2;
  ASSERT_EQ(r.address, Address(nodes[size_t(holder)]->port()));

  struct Case {
    const char* what;
    int node;
    std::string token;
    bool joins;
  };
  std::string forged = r.token;
  forged[0] = forged[0] == 'a' ? 'b' : 'a';
  const Case cases[] = {
      {"a forged token", holder, forged, false},
      {"a token that is no token", holder, "c:" + r.token, false},
      {"the token in the other node's room of the name", 2 - holder, r.token, false},
      {"the token", holder, r.token, true},
      {"the token used again", holder, r.token, false},
  };
  std::vector<std::unique_ptr<BotClient>> keep;
  for (const Case& c : cases) {
    auto b = std::make_unique<BotClient>();
    ASSERT_TRUE(b->Connect("127.0.0.1", nodes[size_t(c.node)]->port(), kVersion, "reserved")) << c.what;
    b->Send(wire::JoinReserved{"1500", c.token});
    ASSERT_TRUE(b->WaitFor([&] { return b->Last<wire::JoinedRoom>() || b->Last<wire::Failed>(); })) << c.what;
    EXPECT_EQ(b->Last<wire::JoinedRoom>() != nullptr, c.joins) << c.what;
    if (!c.joins) {
      EXPECT_NE(b->Last<wire::Failed>()->reason.find("unknown or expired"), std::string::npos) << c.what;
    }
    keep.push_back(std::move(b));
  }

  // A reservation that waited longer than it lives is refused.
  BotClient late;
  ASSERT_TRUE(late.Connect("127.0.0.1", nodes[1]->port(), kVersion, "late"));
  late.Send(CityJoin());
  ASSERT_TRUE(late.WaitFor([&] { return late.Last<wire::Redirect>() != nullptr; }));
  wire::Redirect lr = *late.Last<wire::Redirect>();
  ASSERT_FALSE(lr.token.empty());
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  BotClient tooLate;
  ASSERT_TRUE(tooLate.Connect("127.0.0.1", uint16_t(std::stoi(lr.address.substr(lr.address.rfind(':') + 1))), kVersion, "too late"));
  tooLate.Send(wire::JoinReserved{lr.room, lr.token});
  ASSERT_TRUE(tooLate.WaitFor([&] { return tooLate.Last<wire::Failed>() || tooLate.Last<wire::JoinedRoom>(); }));
  ASSERT_TRUE(tooLate.Last<wire::Failed>()) << "an expired reservation joined";
  EXPECT_NE(tooLate.Last<wire::Failed>()->reason.find("unknown or expired"), std::string::npos);
}

TEST_F(Cluster, WithTheRegistryGoneEachNodeGoesOnMatchingItsOwnRooms) {
  auto first = Join(0, "first");
  redis.Kill();
  // Players on node 0 still meet there, and a node alone still makes rooms.
  auto second = Join(0, "second");
  EXPECT_EQ(second->port, nodes[0]->port());
  EXPECT_EQ(second->room, first->room);
  auto elsewhere = Join(2, "elsewhere");
  EXPECT_EQ(elsewhere->port, nodes[2]->port());
  EXPECT_TRUE(nodes[0]->running() && nodes[2]->running());
}

// The engine's rooms client follows a redirect by itself: the game's random join on one node
// ends in the room of another.
class ClusterClient : public testsupport::EngineTest {
 protected:
  void Register() override {
    EngineTest::Register();
    platform::RegisterOnlineComponents();
  }
  testsupport::RedisProcess redis;
};

TEST_F(ClusterClient, TheGamesRandomJoinEndsInARoomOfAnotherNode) {
  if (!redis.installed()) GTEST_SKIP() << "redis-server is not installed (scripts/setup installs it): the cluster is not tested";
  ASSERT_TRUE(redis.running());
  std::vector<std::string> flags = {"--registry", redis.url(), "--registry-ttl-ms", std::to_string(kTtlMs)};
  testsupport::RoomsdProcess a(flags), b(flags);
  ASSERT_TRUE(a.running() && b.running());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  BotClient owner;
  ASSERT_TRUE(owner.Connect("127.0.0.1", a.port(), kVersion, "owner"));
  owner.Send(wire::CreateRoom{"1500", CityRoom()});
  ASSERT_TRUE(owner.WaitFor([&] { return owner.self() != 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the node tells the registry

  auto& client = platform::RoomsClient::Get();
  client.settings.host = "127.0.0.1";
  client.settings.port = b.port();
  auto frames = [&](const std::function<bool()>& pred) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (!pred() && std::chrono::steady_clock::now() < until) {
      RunFrames(1);
      owner.Poll(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
  };
  int lobbies = 0, failed = 0;
  client.JoinedLobby.Subscribe([&] { ++lobbies; });
  client.JoinRandomFailed.Subscribe([&](std::string) { ++failed; });
  ASSERT_TRUE(client.ConnectUsingSettings(kVersion));
  ASSERT_TRUE(frames([&] { return client.state() == platform::ClientState::ConnectedToMaster; }));
  ASSERT_TRUE(client.JoinLobby());
  ASSERT_TRUE(frames([&] { return client.inLobby(); }));
  ASSERT_TRUE(client.JoinRandomRoom({{"levelIndex", engine::Value(4)}}, 0));
  ASSERT_TRUE(frames([&] { return client.inRoom(); })) << platform::StateName(client.state());
  EXPECT_EQ(client.roomName(), "1500");
  EXPECT_EQ(client.players().size(), 2u);
  EXPECT_EQ(lobbies, 1) << "the move to the other node is the client's own business";
  EXPECT_EQ(failed, 0);
  ASSERT_TRUE(frames([&] { return owner.Count<wire::PlayerEntered>() == 1; }));
}

}  // namespace
