// The rooms server's batched relay of state streams, on a server in this process whose passes
// the test holds back, so that what several players sent is known to arrive in one pass: each
// receiver gets a pass's newest state of every other player's object once, in one datagram when
// it fits and in more when not, and the owner check holds for every entry of a batch. States go
// raw beside the connections; the server takes a raw datagram only from its connection.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "engine/core/Log.h"
#include "platform/online/BotClient.h"
#include "platform/online/RoomsServer.h"
#include "platform/online/StateCodec.h"
#include "platform/online/StatePath.h"
#include "platform/online/Wire.h"

namespace {

using platform::BotClient;
namespace wire = platform::wire;
namespace st = platform::state;

// A rooms server on a thread whose passes can be held back: while held, datagrams wait in its
// socket, and the first pass after reads them all.
class HeldServer {
 public:
  HeldServer() : server_(Config()) {
    ok_ = server_.Start(nullptr);
    if (ok_) thread_ = std::thread([this] { Run(); });
  }
  ~HeldServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    server_.Shutdown();
  }
  bool ok() const { return ok_; }
  uint16_t port() const { return server_.port(); }
  const platform::RoomsServerStats& stats() const { return server_.stats(); }
  void Hold() {
    held_ = true;
    while (!idle_.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  void Release() { held_ = false; }

 private:
  static platform::RoomsServerConfig Config() {
    platform::RoomsServerConfig c;
    c.port = 0;
    return c;
  }
  void Run() {
    while (!stop_.load()) {
      if (held_.load()) {
        idle_ = true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        continue;
      }
      idle_ = false;
      server_.Poll(1);
    }
  }
  platform::RoomsServer server_;
  bool ok_ = false;
  std::atomic<bool> stop_{false}, held_{false}, idle_{false};
  std::thread thread_;
};

class Relay : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::SetConsole(false);
    ASSERT_TRUE(server.ok());
  }
  // A room of n bots, each owning `objects` objects; every bot has seen every other's objects.
  void Room(int n, int objects) {
    wire::RoomOptions o;
    o.maxPlayers = n;
    for (int i = 0; i < n; ++i) {
      auto& b = bots.emplace_back(std::make_unique<BotClient>());
      ASSERT_TRUE(b->Connect("127.0.0.1", server.port(), "relay", "p" + std::to_string(i)));
      if (i == 0)
        b->Send(wire::CreateRoom{"relay", o});
      else
        b->Send(wire::JoinRandom{{}, 0});
      ASSERT_TRUE(b->WaitFor([&] { return b->self() != 0; }));
      for (int k = 1; k <= objects; ++k) b->Send(wire::Instantiate{{View(*b, k), 0, "NetVehicles/Car", {0, 0, 0}, {1, 0, 0, 0}}});
    }
    const int others = (n - 1) * objects;
    for (auto& b : bots) ASSERT_TRUE(Pump([&] { return b->Count<wire::Instantiated>() >= others; }));
  }
  static int32_t View(const BotClient& b, int k) { return b.self() * 1000 + k; }
  // A car-like frame whose position says who sent it and when.
  static st::Frame Car(float x, int vectors = 1) {
    st::Frame f;
    f.Add(0.5f), f.Add(int32_t(2)), f.Add(true);
    for (int i = 0; i < vectors; ++i) f.Add(engine::Vec3(x, 1000.0f * float(i), -5000.0f));
    return f;
  }
  // Polls every bot until pred holds (or a few seconds pass).
  template <class Pred>
  bool Pump(Pred pred, int ms = 3000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > until) return false;
      for (auto& b : bots) b->Poll(1);
    }
    return true;
  }
  void Settle() {
    for (int i = 0; i < 40; ++i)
      for (auto& b : bots) b->Poll(1);
  }
  HeldServer server;
  std::vector<std::unique_ptr<BotClient>> bots;
};

float X(const st::Frame& f) {
  st::FrameReader r(f);
  float a;
  int32_t b;
  bool c;
  engine::Vec3 v;
  r.Read(a), r.Read(b), r.Read(c), r.Read(v);
  return v.x;
}

TEST_F(Relay, AReceiverGetsEachSendersNewestStateOnceInOneDatagram) {
  Room(6, 1);
  BotClient& watcher = *bots[0];
  std::map<int32_t, std::vector<float>> seen;
  watcher.onState = [&](int32_t view, const st::Frame& f) { seen[view].push_back(X(f)); };
  const uint64_t datagramsBefore = watcher.stateDatagramsReceived;

  // Five players send two states each while the server is held: one pass reads all ten.
  server.Hold();
  for (int i = 1; i < 6; ++i)
    for (int k = 1; k <= 2; ++k) bots[size_t(i)]->SendState(View(*bots[size_t(i)], 1), Car(float(10 * i + k)));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  server.Release();
  ASSERT_TRUE(Pump([&] { return seen.size() == 5; }));
  Settle();

  EXPECT_EQ(watcher.stateDatagramsReceived - datagramsBefore, 1u);
  for (int i = 1; i < 6; ++i) {
    auto& xs = seen[View(*bots[size_t(i)], 1)];
    ASSERT_EQ(xs.size(), 1u) << "player " << i;
    EXPECT_FLOAT_EQ(xs[0], float(10 * i + 2));
  }
  // The senders hear nothing of their own cars.
  for (int i = 1; i < 6; ++i) EXPECT_EQ(bots[size_t(i)]->statesReceived, 4u) << "player " << i;
}

TEST_F(Relay, AStateThatDoesNotFitSpillsIntoTheNextDatagram) {
  Room(3, 4);
  BotClient& watcher = *bots[0];
  std::map<int32_t, float> seen;
  int entries = 0;
  watcher.onState = [&](int32_t view, const st::Frame& f) { seen[view] = X(f), ++entries; };

  // Two players each send four whole frames of about 170 bytes in one datagram: 1,400 bytes in
  // all for the watcher, more than one datagram holds.
  server.Hold();
  for (int i = 1; i < 3; ++i) {
    std::vector<std::pair<int32_t, st::Frame>> frames;
    for (int k = 1; k <= 4; ++k) frames.emplace_back(View(*bots[size_t(i)], k), Car(float(100 * i + k), 15));
    bots[size_t(i)]->SendStates(frames);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  server.Release();
  ASSERT_TRUE(Pump([&] { return entries >= 8; }));
  Settle();

  EXPECT_EQ(entries, 8);
  EXPECT_EQ(watcher.stateDatagramsReceived, 2u);
  for (int i = 1; i < 3; ++i)
    for (int k = 1; k <= 4; ++k) EXPECT_FLOAT_EQ(seen[View(*bots[size_t(i)], k)], float(100 * i + k));
}

TEST_F(Relay, AStateForAnotherPlayersObjectInABatchIsRefused) {
  Room(3, 1);
  BotClient &owner = *bots[0], &forger = *bots[1], &watcher = *bots[2];
  std::map<int32_t, float> seen;
  watcher.onState = [&](int32_t view, const st::Frame& f) { seen[view] = X(f); };
  const uint64_t malformedBefore = server.stats().malformed.load();

  // The forger's own car, then the owner's car moved far off, in one datagram.
  forger.SendStates({{View(forger, 1), Car(7)}, {View(owner, 1), Car(99)}});
  ASSERT_TRUE(Pump([&] { return seen.count(View(forger, 1)) > 0; }));
  Settle();

  EXPECT_FLOAT_EQ(seen[View(forger, 1)], 7);
  EXPECT_EQ(seen.count(View(owner, 1)), 0u);
  EXPECT_EQ(server.stats().malformed.load(), malformedBefore + 1);
  EXPECT_EQ(owner.statesReceived, 1u);  // the forger's car alone
}

// A raw state datagram for the server's state port: header, no acks, one whole entry.
std::string RawState(uint16_t index, uint32_t id, int32_t view, const st::Frame& f) {
  uint8_t buf[st::kDatagram];
  platform::statepath::WriteHeader(buf, index, id);
  st::Writer w{buf + platform::statepath::kHeader, sizeof buf - platform::statepath::kHeader};
  st::SendStream stream;
  w.Byte(st::kFromClient), w.Byte(0), w.Byte(1);
  st::WriteEntry(w, uint64_t(view), stream, f);
  return std::string(reinterpret_cast<char*>(buf), platform::statepath::kHeader + w.n);
}
void SendTo(int fd, uint16_t port, const std::string& bytes) {
  sockaddr_in to{};
  to.sin_family = AF_INET, to.sin_port = htons(port), to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to), ssize_t(bytes.size()));
}

TEST_F(Relay, ARawStateIsTakenOnlyFromItsConnectionsAddressWithItsId) {
  Room(3, 1);
  BotClient &sender = *bots[1], &watcher = *bots[0];
  ASSERT_NE(sender.statePort, 0) << "the server names its state port in its welcome";
  std::vector<float> seen;
  watcher.onState = [&](int32_t view, const st::Frame& f) {
    if (view == View(sender, 1)) seen.push_back(X(f));
  };
  const int stranger = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(stranger, 0);
  const int32_t view = View(sender, 1);
  const uint64_t strayBefore = server.stats().strayStates.load(), malformedBefore = server.stats().malformed.load();
  struct Case {
    const char* what;
    int fd;
    std::string bytes;
  } forged[] = {
      {"the right header from another address", stranger, RawState(sender.serverIndex(), sender.connectId(), view, Car(1))},
      {"another connection's id", sender.socket(), RawState(sender.serverIndex(), sender.connectId() + 1, view, Car(2))},
      {"a peer index past the server's", sender.socket(), RawState(4095, sender.connectId(), view, Car(3))},
      {"no header", sender.socket(), RawState(sender.serverIndex(), sender.connectId(), view, Car(4)).substr(platform::statepath::kHeader)},
  };
  for (auto& c : forged) SendTo(c.fd, sender.statePort, c.bytes);
  // The connection's own, from its socket: the one the watcher sees.
  SendTo(sender.socket(), sender.statePort, RawState(sender.serverIndex(), sender.connectId(), view, Car(5)));
  ASSERT_TRUE(Pump([&] { return !seen.empty(); }));
  Settle();
  close(stranger);

  EXPECT_EQ(seen, std::vector<float>{5});
  EXPECT_EQ(server.stats().strayStates.load() - strayBefore, std::size(forged));
  EXPECT_EQ(server.stats().malformed.load(), malformedBefore) << "nobody is blamed for a datagram that may be forged";
  EXPECT_TRUE(sender.connected());
}

TEST_F(Relay, AClientStreamingOnItsConnectionAndRawClientsSeeEachOther) {
  bots.emplace_back(std::make_unique<BotClient>())->rawStates = false;  // as a client that knows no state port
  ASSERT_TRUE(bots[0]->Connect("127.0.0.1", server.port(), "relay", "old"));
  wire::RoomOptions o;
  o.maxPlayers = 3;
  bots[0]->Send(wire::CreateRoom{"mixed", o});
  ASSERT_TRUE(bots[0]->WaitFor([&] { return bots[0]->self() != 0; }));
  for (int i = 1; i < 3; ++i) {
    auto& b = bots.emplace_back(std::make_unique<BotClient>());
    ASSERT_TRUE(b->Connect("127.0.0.1", server.port(), "relay", "p" + std::to_string(i)));
    b->Send(wire::JoinRandom{{}, 0});
    ASSERT_TRUE(b->WaitFor([&] { return b->self() != 0; }));
  }
  for (auto& b : bots) b->Send(wire::Instantiate{{View(*b, 1), 0, "NetVehicles/Car", {0, 0, 0}, {1, 0, 0, 0}}});
  for (auto& b : bots) ASSERT_TRUE(Pump([&] { return b->Count<wire::Instantiated>() >= 2; }));
  std::vector<std::map<int32_t, float>> seen(bots.size());
  for (size_t i = 0; i < bots.size(); ++i) bots[i]->onState = [&, i](int32_t view, const st::Frame& f) { seen[i][view] = X(f); };

  for (size_t i = 0; i < bots.size(); ++i) bots[i]->SendState(View(*bots[i], 1), Car(float(i + 1)));
  ASSERT_TRUE(Pump([&] { return seen[0].size() == 2 && seen[1].size() == 2 && seen[2].size() == 2; }));
  for (size_t i = 0; i < bots.size(); ++i)
    for (size_t k = 0; k < bots.size(); ++k)
      if (k != i) EXPECT_FLOAT_EQ(seen[i][View(*bots[k], 1)], float(k + 1)) << i << " sees " << k;
}

}  // namespace
