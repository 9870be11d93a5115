// online.cluster_join_ms: matchmaking latency across a cluster. Three rooms servers on threads
// of this process, each with its registry in a real redis-server on 127.0.0.1 that the bench
// starts, take random joins of the city's filter at 600 a second in all (200 a node) for 4 s
// after a second of warm-up; players stay 200 ms, leave, and join again. A join is timed from
// the random join sent to the joined room received, redirect included: the matching script,
// the redirect, the reserved join on the room's node (checked by the claim script) and the
// join itself; a join that finds nothing makes its room, where the registry says. Each player
// holds its connections to the three nodes open, so ENet's handshake with a new node is not
// counted: it is the transport's, not the matchmaker's. The figure is the p99.
// The baseline (counter baseline_p99_ms) is the same load on one node without a registry,
// where a random join is a scan of that server's own rooms. first_answer_p99_ms is the first
// hop alone (the match script and its answer); registry_errors counts calls that failed.
#include <benchmark/benchmark.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "bench/figures.h"
#include "engine/core/Log.h"
#include "platform/online/BotClient.h"
#include "platform/online/RoomRegistry.h"
#include "platform/online/RoomsServer.h"
#include "platform/online/Wire.h"
#include "tests/online/RedisProcess.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

constexpr double kRate = 600;      // joins a second, over all nodes
constexpr double kHoldS = 0.2;     // a player's stay in its room
constexpr double kWarmS = 1, kMeasureS = 4;
constexpr int kPlayers = 256;

// A rooms server on a thread, with or without its registry.
struct Node {
  RoomsServer server;
  std::unique_ptr<RoomRegistry> registry;
  std::atomic<bool> stop{false};
  std::thread thread;
  bool ok = false;
  explicit Node(const std::string& redisUrl) : server(Config()) {
    std::string error;
    if (!server.Start(&error)) return;
    if (!redisUrl.empty()) {
      RoomRegistryConfig rc;
      rc.url = redisUrl;
      rc.publicAddress = "127.0.0.1:" + std::to_string(server.port());
      registry = std::make_unique<RoomRegistry>(rc, server);
      if (!registry->Start(&error)) return;
      server.SetListener(registry.get());
    }
    thread = std::thread([this] { server.Run(stop); });
    ok = true;
  }
  ~Node() {
    stop = true;
    if (thread.joinable()) thread.join();
    server.SetListener(nullptr);
  }
  static RoomsServerConfig Config() {
    RoomsServerConfig c;
    c.port = 0;
    return c;
  }
};

// One player with a connection to every node, joining, staying, leaving, again.
struct Player {
  std::vector<std::unique_ptr<BotClient>> conns;
  std::vector<size_t> seen;
  int home = 0, at = -1;  // at: the connection of the current step, -1 idle
  enum { Idle, Joining, InRoom, Leaving } phase = Idle;
  Clock::time_point asked, leaveAt;
  bool answered = false;
};

struct Outcome {
  std::vector<double> ms, firstMs;  // firstMs: to the first answer (the redirect, or the room)
  double rate = 0;
  std::string error;
};

Outcome RunJoins(const std::vector<uint16_t>& ports) {
  Outcome out;
  std::map<std::string, int> nodeOf;
  for (size_t i = 0; i < ports.size(); ++i) nodeOf["127.0.0.1:" + std::to_string(ports[i])] = int(i);
  std::vector<Player> players(kPlayers);
  std::vector<pollfd> fds;
  std::vector<std::pair<int, int>> fdOwner;
  for (int i = 0; i < kPlayers; ++i) {
    Player& p = players[size_t(i)];
    p.home = i % int(ports.size());
    char name[16];
    std::snprintf(name, sizeof name, "p%d", i);
    for (size_t n = 0; n < ports.size(); ++n) {
      auto b = std::make_unique<BotClient>();
      if (!b->Connect("127.0.0.1", ports[n], "DRIVE V3.1", name)) {
        out.error = "a player could not connect";
        return out;
      }
      fds.push_back({b->socket(), POLLIN, 0});
      fdOwner.emplace_back(i, int(n));
      p.conns.push_back(std::move(b));
      p.seen.push_back(0);
    }
  }
  wire::RoomOptions room;
  room.maxPlayers = 6, room.custom = {{"levelIndex", engine::Value(4)}}, room.lobbyKeys = {"levelIndex"};
  const wire::JoinRandom join{{{"levelIndex", engine::Value(4)}}, 0};
  std::deque<int> idle;
  for (int i = 0; i < kPlayers; ++i) idle.push_back(i);
  auto t0 = Clock::now();
  auto since = [&](Clock::time_point t) { return std::chrono::duration<double>(t - t0).count(); };
  uint64_t issued = 0;
  auto handle = [&](int who, int n) {
    Player& p = players[size_t(who)];
    BotClient& b = *p.conns[size_t(n)];
    while (p.seen[size_t(n)] < b.messages.size()) {
      const wire::ServerMessage m = b.messages[p.seen[size_t(n)]++];
      if (n != p.at) continue;
      if (p.phase == Player::Joining && !p.answered) {
        p.answered = true;
        double at = since(p.asked);
        if (at >= kWarmS && at < kWarmS + kMeasureS)
          out.firstMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - p.asked).count());
      }
      if (p.phase == Player::Joining) {
        if (std::holds_alternative<wire::JoinedRoom>(m)) {
          auto now = Clock::now();
          double at = since(p.asked);
          if (at >= kWarmS && at < kWarmS + kMeasureS) out.ms.push_back(std::chrono::duration<double, std::milli>(now - p.asked).count());
          p.phase = Player::InRoom, p.leaveAt = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kHoldS));
        } else if (std::holds_alternative<wire::Failed>(m)) {
          b.Send(wire::CreateRoom{"", room});
        } else if (auto* r = std::get_if<wire::Redirect>(&m)) {
          auto it = nodeOf.find(r->address);
          if (it == nodeOf.end()) continue;
          p.at = it->second;
          BotClient& there = *p.conns[size_t(p.at)];
          if (r->token.empty())
            there.Send(wire::CreateRoom{"", room});
          else
            there.Send(wire::JoinReserved{r->room, r->token});
        }
      } else if (p.phase == Player::Leaving && std::holds_alternative<wire::LeftRoom>(m)) {
        p.phase = Player::Idle, p.at = -1;
        idle.push_back(who);
      }
    }
  };
  while (since(Clock::now()) < kWarmS + kMeasureS) {
    // Joins due by now, from idle players.
    uint64_t due = uint64_t(since(Clock::now()) * kRate);
    while (issued < due && !idle.empty()) {
      Player& p = players[size_t(idle.front())];
      idle.pop_front();
      p.phase = Player::Joining, p.at = p.home, p.asked = Clock::now(), p.answered = false;
      p.conns[size_t(p.home)]->Send(join);
      ++issued;
    }
    if (issued < due) issued = due;  // no idle player: that join is lost, the rate shows it
    poll(fds.data(), fds.size(), 1);
    for (size_t i = 0; i < fds.size(); ++i)
      if (fds[i].revents) {
        auto [who, n] = fdOwner[i];
        players[size_t(who)].conns[size_t(n)]->Poll(0);
        handle(who, n);
      }
    auto now = Clock::now();
    for (int i = 0; i < kPlayers; ++i) {
      Player& p = players[size_t(i)];
      if (p.phase == Player::InRoom && now >= p.leaveAt) {
        p.phase = Player::Leaving;
        p.conns[size_t(p.at)]->Send(wire::LeaveRoom{});
      }
    }
  }
  out.rate = double(out.ms.size()) / kMeasureS;
  return out;
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

void ClusterJoin(benchmark::State& st) {
  engine::Log::SetConsole(false);
  testsupport::RedisProcess redis;
  if (!redis.installed() || !redis.running()) {
    st.SkipWithError(redis.installed() ? "redis-server did not start" : "redis-server is not installed");
    return;
  }
  for (auto _ : st) {
    Outcome cluster, alone;
    {
      std::vector<std::unique_ptr<Node>> nodes;
      std::vector<uint16_t> ports;
      for (int i = 0; i < 3; ++i) {
        nodes.push_back(std::make_unique<Node>(redis.url()));
        if (!nodes.back()->ok) return st.SkipWithError("a node did not start");
        ports.push_back(nodes.back()->server.port());
      }
      cluster = RunJoins(ports);
      double errors = 0, fallbacks = 0, redirected = 0;
      for (auto& n : nodes) {
        auto& rs = n->registry->stats();
        errors += double(rs.errors.load()), fallbacks += double(rs.fallbacks.load()), redirected += double(rs.redirected.load());
      }
      st.counters["registry_errors"] = errors;
      st.counters["redirected"] = redirected;
    }
    {
      Node one("");
      if (!one.ok) return st.SkipWithError("the lone node did not start");
      alone = RunJoins({one.server.port()});
    }
    if (!cluster.error.empty() || !alone.error.empty()) return st.SkipWithError("players could not connect");
    st.counters["p50_ms"] = Percentile(cluster.ms, 0.5);
    st.counters["p99_ms"] = Percentile(cluster.ms, 0.99);
    st.counters["joins_per_s"] = cluster.rate;
    st.counters["first_answer_p99_ms"] = Percentile(cluster.firstMs, 0.99);
    st.counters["baseline_p50_ms"] = Percentile(alone.ms, 0.5);
    st.counters["baseline_p99_ms"] = Percentile(alone.ms, 0.99);
    st.counters["baseline_joins_per_s"] = alone.rate;
  }
}
BENCHMARK(ClusterJoin)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

static const bool kFigures = [] {
  bench::Figure("online.cluster_join_ms", "ms", "<= 5", [](const bench::Results& r) {
    auto& c = bench::Get(r, "ClusterJoin/iterations:1/real_time").counters;
    return c.count("p99_ms") ? c.at("p99_ms") : NAN;
  });
  return true;
}();

DRIVE_BENCH_MAIN()
