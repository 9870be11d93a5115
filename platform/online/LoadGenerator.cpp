#include "platform/online/LoadGenerator.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "platform/online/BotClient.h"
#include "platform/online/StateCodec.h"
#include "platform/online/Wire.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBinUs = 20;       // latency histogram: 20 us bins
constexpr int kBins = 50000;     // up to a second

int64_t NowUs(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
}

}  // namespace

void AddDrivingCar(state::Frame& f, double t, int seat) {
  double phase = t * 0.3 + seat;
  float steer = float(std::sin(phase) * 0.4), gas = float(0.6 + 0.3 * std::sin(phase * 0.7));
  for (float v : {gas, 0.0f, steer, 0.0f, 0.0f, 0.0f, 0.0f}) f.Add(v);
  f.Add(int32_t(3)), f.Add(int32_t(1)), f.Add(false), f.Add(false), f.Add(1.0f), f.Add(true), f.Add(false), f.Add(false), f.Add(int32_t(0));
  float heading = float(std::sin(phase) * 2);
  f.Add(engine::Vec3(float(200 * std::cos(phase * 0.1)), 0.4f, float(200 * std::sin(phase * 0.1))));
  f.Add(engine::Quat(std::cos(heading / 2), 0, std::sin(heading / 2), 0));
  f.Add(engine::Vec3(float(15 * std::sin(heading)), 0, float(15 * std::cos(heading))));
  f.Add(engine::Vec3(0.8f, 0.1f, 0.1f));
  f.Add(int32_t(2));
}

namespace {

// What a bot sends: the send time first, then the car.
state::Frame DrivingCar(double t, int seat, int32_t sentUs) {
  state::Frame f;
  f.Add(sentUs);
  AddDrivingCar(f, t, seat);
  return f;
}

struct Bot {
  std::unique_ptr<BotClient> client;
  int32_t view = 0;
  int seat = 0;
  int64_t nextUs = 0;
};

}  // namespace

LoadResult RunLoad(const LoadConfig& c) {
  LoadResult result;
  const auto start = Clock::now();
  int threads = std::max(1, std::min(c.threads, c.rooms));
  std::atomic<int> ready{0}, failed{0};
  std::atomic<int64_t> goUs{-1};
  std::atomic<uint64_t> sent{0}, received{0}, bytes{0}, states{0};
  std::vector<std::vector<uint32_t>> hist(size_t(threads), std::vector<uint32_t>(kBins + 1, 0));
  std::vector<std::thread> pool;
  for (int th = 0; th < threads; ++th)
    pool.emplace_back([&, th] {
      std::vector<Bot> bots;
      auto& h = hist[size_t(th)];
      // Fill this thread's rooms: the first bot creates, the others join by the room's property.
      for (int room = th; room < c.rooms; room += threads) {
        for (int seat = 0; seat < c.players; ++seat) {
          Bot b;
          b.client = std::make_unique<BotClient>();
          b.seat = seat;
          uint16_t port = uint16_t(c.port + (size_t(room) * size_t(c.players) + size_t(seat)) % size_t(std::max(1, c.listeners)));
          if (!b.client->Connect("127.0.0.1", port, "load", "bot", c.connectTimeoutMs)) {
            ++failed;
            return;
          }
          wire::Properties key{{"load", engine::Value(room)}};
          if (seat == 0) {
            wire::RoomOptions o;
            o.maxPlayers = c.players, o.custom = key, o.lobbyKeys = {"load"};
            b.client->Send(wire::CreateRoom{"load-" + std::to_string(room), o});
          } else
            b.client->Send(wire::JoinRandom{key, 0});
          if (!b.client->WaitFor([&] { return b.client->self() != 0; }, c.connectTimeoutMs)) {
            ++failed;
            return;
          }
          b.view = b.client->self() * 1000 + 1;
          b.client->Send(wire::Instantiate{{b.view, 0, "NetVehicles/Load", {0, 0, 0}, {1, 0, 0, 0}}});
          BotClient* self = b.client.get();
          (void)self;
          b.client->onState = [&h, start, &received](int32_t, const state::Frame& f) {
            if (f.slots == 0 || f.kinds[0] != state::Kind::Int) return;
            int64_t lat = NowUs(start) - f.q[0];
            ++received;
            h[size_t(std::clamp<int64_t>(lat / kBinUs, 0, kBins))]++;
          };
          bots.push_back(std::move(b));
        }
      }
      ++ready;
      while (goUs.load() < 0) {
        for (auto& b : bots) b.client->Poll(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      const int64_t go = goUs.load(), warm = go + 1000000, end = warm + int64_t(c.seconds * 1e6);
      const int64_t period = 1000000 / std::max(1, c.rate);
      for (size_t i = 0; i < bots.size(); ++i) bots[i].nextUs = go + int64_t(i) * period / int64_t(bots.size());
      std::vector<pollfd> fds(bots.size());
      for (size_t i = 0; i < bots.size(); ++i) fds[i] = {bots[i].client->socket(), POLLIN, 0};
      bool measuring = false;
      for (int64_t now = NowUs(start); now < end; now = NowUs(start)) {
        if (!measuring && now >= warm) {
          measuring = true;
          std::fill(h.begin(), h.end(), 0u);
        }
        int64_t soonest = end;
        for (auto& b : bots) {
          if (now >= b.nextUs) {
            auto f = DrivingCar(double(now) / 1e6, b.seat, int32_t(now));
            uint64_t before = b.client->stateBytesSent;
            b.client->SendState(b.view, f);
            if (measuring) ++sent, bytes += b.client->stateBytesSent - before, ++states;
            b.nextUs += period;
          }
          soonest = std::min(soonest, b.nextUs);
        }
        int wait = int(std::clamp<int64_t>((soonest - NowUs(start)) / 1000, 0, 1));
        if (poll(fds.data(), fds.size(), wait) > 0)
          for (size_t i = 0; i < fds.size(); ++i)
            if (fds[i].revents) bots[i].client->Poll(0);
      }
      if (!measuring) std::fill(h.begin(), h.end(), 0u);
      for (auto& b : bots) b.client->Disconnect();
    });
  // Everyone in, then go.
  while (ready.load() + (failed.load() ? threads : 0) < threads) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (failed.load()) {
    goUs = NowUs(start);
    for (auto& t : pool) t.join();
    result.error = std::to_string(failed.load()) + " bot threads could not fill their rooms";
    return result;
  }
  goUs = NowUs(start);
  for (auto& t : pool) t.join();
  std::vector<uint64_t> all(kBins + 1, 0);
  uint64_t total = 0;
  for (auto& h : hist)
    for (int i = 0; i <= kBins; ++i) all[size_t(i)] += h[size_t(i)], total += h[size_t(i)];
  auto pct = [&](double p) {
    uint64_t want = uint64_t(std::ceil(p * double(total))), acc = 0;
    for (int i = 0; i <= kBins; ++i)
      if ((acc += all[size_t(i)]) >= want) return double(i + 1) * kBinUs / 1000.0;
    return double(kBins) * kBinUs / 1000.0;
  };
  result.ok = total > 0;
  result.rooms = c.rooms;
  result.sent = sent.load();
  result.received = total;
  result.p50Ms = pct(0.5), result.p95Ms = pct(0.95), result.p99Ms = pct(0.99), result.maxMs = pct(1.0);
  result.bytesPerState = states ? double(bytes.load()) / double(states.load()) : 0;
  double expected = double(result.sent) * (c.players - 1);
  result.lossShare = expected > 0 ? std::max(0.0, 1.0 - double(total) / expected) : 0;
  if (!result.ok) result.error = "no state arrived";
  return result;
}

}  // namespace platform
