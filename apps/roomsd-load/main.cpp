// roomsd-load: rooms of bot players driving and streaming state at a rooms server on this
// machine (127.0.0.1 only), reporting relay latency percentiles and the server's processor use.
// With --port it loads a running roomsd (give --server-pid for its processor use); without, it
// starts a server of its own on a thread pinned to one core.
#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "engine/core/Log.h"
#include "platform/online/LoadGenerator.h"
#include "platform/online/ServerThread.h"

namespace {

// utime + stime of a process, in seconds; negative when it cannot be read.
double ProcessCpuSeconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name sits in parentheses and may itself hold spaces or a ')', so the fields are
  // counted from the last ')' and not from the start of the line.
  auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  // Skipping ") " makes the first word read field 3 of the stat line, which is why the loop counts
  // from 3.
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  // Fields 14 and 15 are utime and stime. A line that ends early leaves the missing ones at 0.
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  // Both times are in clock ticks: at 100 ticks a second, utime 250 and stime 50 give 3.0 s.
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

}  // namespace

// Returns 1 when the server cannot start or the load fails; CLI11_PARSE returns from here by
// itself on --help or a bad flag.
int main(int argc, char** argv) {
  CLI::App app{"roomsd-load: bot rooms streaming state at a rooms server on 127.0.0.1"};
  platform::LoadConfig c;
  int port = 0, serverPid = 0, cpu = -1;
  app.add_option("--port", port, "The port of a running roomsd on 127.0.0.1 (default: start one here)")->check(CLI::Range(1, 65535));
  app.add_option("--server-pid", serverPid, "That roomsd's process id, to report its processor use");
  app.add_option("--rooms", c.rooms, "Rooms to open")->check(CLI::Range(1, 5000));
  app.add_option("--players", c.players, "Bots a room")->check(CLI::Range(2, 16));
  app.add_option("--rate", c.rate, "States a second each bot sends")->check(CLI::Range(1, 60));
  app.add_option("--seconds", c.seconds, "Seconds measured after a second of warm-up")->check(CLI::Range(1.0, 600.0));
  app.add_option("--threads", c.threads, "Bot threads")->check(CLI::Range(1, 64));
  app.add_option("--listeners", c.listeners, "The server's consecutive ports to spread bots over")->check(CLI::Range(1, 16));
  app.add_option("--cpu", cpu, "The core to pin a server started here to (default: none; it is one thread either way)")->check(CLI::Range(0, 1023));
  bool realtime = false;
  app.add_flag("--realtime", realtime,
               "Run the bots (and a server started here) under the fixed-priority scheduler where allowed, so other work "
               "on the machine does not preempt them");
  CLI11_PARSE(app, argc, argv);
  c.realtime = realtime;
  engine::Log::SetConsole(false);

  // Stays null when --port names a running server. It is declared at this level because the
  // measuring lambda refers to it and the report reads its stats after the load.
  std::unique_ptr<platform::ServerThread> own;
  if (port == 0) {
    platform::RoomsServerConfig sc;
    sc.port = 0;
    // At least one listener for every 4000 bots, rounded up: 300 rooms of 16 are 4800 bots, and
    // (4800 + 3999) / 4000 gives 2. A larger --listeners is kept.
    sc.listeners = std::max(c.listeners, (c.rooms * c.players + 3999) / 4000);
    // The bots have to spread over the same number of ports as the server opens, so the raised
    // count goes back into the load's settings.
    c.listeners = sc.listeners;
    sc.roomLimit = c.rooms + 16;
    own = std::make_unique<platform::ServerThread>(sc, cpu, realtime);
    if (!own->ok()) {
      std::fprintf(stderr, "roomsd-load: %s\n", own->error().c_str());
      return 1;
    }
    // The server was configured with port 0, so the port it really got is known only after it has
    // started.
    port = own->port();
  }
  c.port = uint16_t(port);
  // The callback reads the same processor clock as cpu0 and cpu1 below. A server started here
  // comes first, so --server-pid counts only together with --port.
  if (own)
    c.onMeasured = [&] { return own->cpuSeconds(); };
  else if (serverPid)
    c.onMeasured = [&] { return ProcessCpuSeconds(serverPid); };
  // -1 when there is no server whose time can be read. This pair of readings brackets the whole of
  // RunLoad.
  double cpu0 = own ? own->cpuSeconds() : serverPid ? ProcessCpuSeconds(serverPid) : -1;
  auto t0 = std::chrono::steady_clock::now();
  platform::LoadResult r = platform::RunLoad(c);
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  double cpu1 = own ? own->cpuSeconds() : serverPid ? ProcessCpuSeconds(serverPid) : -1;
  if (!r.ok) {
    std::fprintf(stderr, "roomsd-load: %s\n", r.error.c_str());
    return 1;
  }
  std::printf("rooms %d x %d bots at %d Hz for %.0f s: %llu states sent, %llu relayed (%.2f%% lost)\n", r.rooms, c.players, c.rate,
              c.seconds, (unsigned long long)r.sent, (unsigned long long)r.received, r.lossShare * 100);
  std::printf("relay latency ms: p50 %.2f  p95 %.2f  p99 %.2f  max %.2f\n", r.p50Ms, r.p95Ms, r.p99Ms, r.maxMs);
  std::printf("state entry on the wire: %.1f bytes\n", r.bytesPerState);
  // "real time" is printed only if the bots got the scheduler and, where the server runs here, it
  // did too; a server given by --port is not judged.
  std::printf("bot threads: %d, %.0f%% of their cores busy%s\n", c.threads, r.botCore * 100,
              realtime ? (r.realtime && (!own || own->realtime()) ? ", real time" : ", real time refused") : "");
  if (own) {
    auto& s = own->stats();
    std::printf("server: %llu states in, %llu out in %llu datagrams, %llu stale, %llu passes\n", (unsigned long long)s.statesIn.load(),
                (unsigned long long)s.statesOut.load(), (unsigned long long)s.stateDatagramsOut.load(),
                (unsigned long long)s.staleStates.load(), (unsigned long long)s.passes.load());
  }
  // The second share is processor time over wall time: 3 s used in a run of 6 s prints 50%.
  if (r.serverCore >= 0)
    std::printf("server processor: %.0f%% of one core while measured, %.0f%% over the run (setup included)\n", 100 * r.serverCore,
                100 * (cpu1 - cpu0) / wall);
  return 0;
}
