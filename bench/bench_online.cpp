// Online play's two goal figures, each on a rooms server of its own on 127.0.0.1 that the bench
// starts and stops.
//
// online.state_bytes: a car's state update as it goes on the wire (the entry and its share of
// the datagram header), averaged over a 20 s drive streamed through the server at the send rate
// of 20 a second, with the server's acknowledgements in play. The baseline is the same 21 values
// as msgpack boxed values, one packet each, as a generic rooms service would send them.
//
// online.rooms_per_core: six-player rooms whose bots each stream a driving car at 20 Hz, relayed
// by the real server (RoomsServer on one thread, so one core at most) on 127.0.0.1; the figure is
// the most rooms of a ramp (50 up to 1500, in steps of 100 near the goal) that held p99 relay latency under 5 ms, less than 2%
// of states lost and the server's thread under 95% of its core over the measured window. Relay
// latency is from the sender's stamp to the receiver reading it: both bots' hosts and the
// server's pass are in it. The bots run on other threads (up to 8, one core left for the
// server); their own load is printed per step, so a machine too small for the bots shows as such.
// On a machine of 8 cores or more the server's and the bots' threads ask for the fixed-priority
// scheduler, so that other work on a shared machine does not preempt them mid-pass (a server
// would run on a core of its own); the steps say whether they got it. The baseline is the peer
// rooms server in Node, measured on this kind of machine holding about 60 such rooms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "bench/figures.h"
#include "engine/core/Log.h"
#include "platform/online/BotClient.h"
#include "platform/online/LoadGenerator.h"
#include "platform/online/ServerThread.h"
#include "platform/online/StateCodec.h"
#include "platform/online/Wire.h"

namespace {

using namespace platform;

void StateBytes(benchmark::State& st) {
  engine::Log::SetConsole(false);
  RoomsServerConfig sc;
  sc.port = 0;
  ServerThread server(sc);
  BotClient driver, watcher;
  if (!server.ok() || !driver.Connect("127.0.0.1", server.port(), "bench", "driver") ||
      !watcher.Connect("127.0.0.1", server.port(), "bench", "watcher")) {
    st.SkipWithError("no rooms server");
    return;
  }
  wire::RoomOptions o;
  o.maxPlayers = 6;
  driver.Send(wire::CreateRoom{"bench", o});
  driver.WaitFor([&] { return driver.self() != 0; });
  watcher.Send(wire::JoinRandom{{}, 0});
  watcher.WaitFor([&] { return watcher.self() != 0; });
  int32_t view = driver.self() * 1000 + 1;
  driver.Send(wire::Instantiate{{view, 0, "NetVehicles/Car", {0, 0, 0}, {1, 0, 0, 0}}});
  double baseline = 0;
  uint64_t bytes = 0, states = 0;
  for (auto _ : st) {
    bytes = states = 0;
    baseline = 0;
    for (int i = 0; i < 400; ++i) {  // 20 s of driving at 20 a second
      state::Frame f;
      AddDrivingCar(f, i * 0.05, 0);
      uint64_t before = driver.stateBytesSent;
      driver.SendState(view, f);
      bytes += driver.stateBytesSent - before + 3;  // kind, ack count and entry count
      ++states;
      // The generic form: every value boxed.
      engine::Value::List boxed;
      state::FrameReader r(f);
      for (int s = 0; s < f.slots; ++s) {
        float x;
        int32_t n;
        bool b;
        engine::Vec3 v;
        engine::Quat q;
        if (r.Read(x)) boxed.emplace_back(double(x));
        else if (r.Read(n)) boxed.emplace_back(n);
        else if (r.Read(b)) boxed.emplace_back(b);
        else if (r.Read(v)) boxed.emplace_back(engine::Value::List{double(v.x), double(v.y), double(v.z)});
        else if (r.Read(q)) boxed.emplace_back(engine::Value::List{double(q.x), double(q.y), double(q.z), double(q.w)});
      }
      baseline += double(wire::PackArgs(boxed).size());
      // Real time for the acknowledgements to come back, as a 20 Hz sender would leave.
      for (int k = 0; k < 2; ++k) driver.Poll(1), watcher.Poll(0);
    }
  }
  st.counters["bytes"] = double(bytes) / double(states);
  st.counters["baseline_bytes"] = baseline / double(states);
  st.counters["relayed"] = double(watcher.statesReceived);
}
BENCHMARK(StateBytes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void RoomsPerCore(benchmark::State& st) {
  engine::Log::SetConsole(false);
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const bool realtime = cores >= 8;
  const int botThreads = int(std::clamp(cores - 1, 1u, 8u));
  int best = 0;
  double bestP99 = 0, bestCpu = 0;
  const auto began = std::chrono::steady_clock::now();
  for (auto _ : st) {
    for (int rooms : {50, 100, 200, 400, 600, 800, 900, 1000, 1100, 1250, 1500}) {
      // A minute and a half at most, whatever the machine.
      if (std::chrono::steady_clock::now() - began > std::chrono::seconds(80)) break;
      RoomsServerConfig sc;
      sc.port = 0;
      sc.listeners = (rooms * 6 + 3999) / 4000;
      sc.roomLimit = rooms + 16;
      ServerThread server(sc, -1, realtime);
      if (!server.ok()) break;
      LoadConfig lc;
      lc.port = server.port();
      lc.listeners = sc.listeners;
      lc.rooms = rooms;
      lc.seconds = 2;
      lc.threads = botThreads;
      lc.realtime = realtime;
      lc.onMeasured = [&] { return server.cpuSeconds(); };
      LoadResult r = RunLoad(lc);
      const double cpu = r.serverCore;
      std::printf("  %4d rooms: p50 %.2f ms, p99 %.2f ms, %.2f%% lost, server core %.0f%%, %d bot threads %.0f%% busy%s%s\n", rooms,
                  r.p50Ms, r.p99Ms, r.lossShare * 100, cpu * 100, botThreads, r.botCore * 100,
                  realtime ? (r.realtime && server.realtime() ? ", real time" : ", real time refused") : "",
                  r.ok ? "" : (" (" + r.error + ")").c_str());
      std::fflush(stdout);
      if (!r.ok || r.p99Ms >= 5 || r.lossShare > 0.02 || cpu > 0.95) break;
      best = rooms, bestP99 = r.p99Ms, bestCpu = cpu;
    }
  }
  st.counters["rooms"] = best;
  st.counters["p99_ms"] = bestP99;
  st.counters["server_core"] = bestCpu;
}
BENCHMARK(RoomsPerCore)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

static const bool kFigures = [] {
  bench::Figure("online.state_bytes", "bytes", "at most 32",
                [](const bench::Results& r) { return bench::Get(r, "StateBytes/iterations:1/real_time").counters.at("bytes"); });
  bench::Figure("online.rooms_per_core", "rooms", "at least 1000",
                [](const bench::Results& r) { return bench::Get(r, "RoomsPerCore/iterations:1/real_time").counters.at("rooms"); });
  return true;
}();

DRIVE_BENCH_MAIN()
