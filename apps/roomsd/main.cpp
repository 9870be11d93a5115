// roomsd: the rooms server the game's online play meets on. Settings come from a JSON config
// file (--config) and flags, flags winning; it logs to the console and stops cleanly on SIGTERM
// or SIGINT, saying goodbye to every client. With --registry it is one node of a cluster that
// shares its rooms through Redis (platform/online/RoomRegistry.h).
#include <CLI/CLI.hpp>

#include <atomic>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/JsonValue.h"
#include "engine/core/Log.h"
#include "platform/online/RoomRegistry.h"
#include "platform/online/RoomsServer.h"

namespace {

// The only state the signal handler shares with the rest of the program: set once, never cleared,
// and handed to the server's Run.
std::atomic<bool> gStop{false};
// Does nothing but store a flag, as a handler may interrupt code at a point where logging or
// allocating is not allowed.
extern "C" void OnSignal(int) { gStop.store(true); }

// A config file: {"address": "0.0.0.0", "port": 5055, "listeners": 1, "peers": 4000,
// "rooms": 4000, "roomPlayers": 16, "peerTimeoutMs": 10000, "malformedLimit": 20,
// "bufferedCalls": 512, "objectsPerPlayer": 32}. Unknown keys are an error: a typo must not
// pass silently on a server.
bool LoadConfig(const std::string& path, platform::RoomsServerConfig& c, std::string& error) {
  std::ifstream in(path);
  // The comma expression fills in the error and then returns false.
  if (!in) return error = "cannot read " + path, false;
  std::stringstream ss;
  ss << in.rdbuf();
  // The parser, the conversions and the checks below all report by throwing, so one catch turns
  // them into an error text. Keys handled before the bad one have already changed c, so the caller
  // must not use it after a false.
  try {
    auto j = engine::ParseJson(ss.str());
    if (!j.is_object()) throw std::runtime_error("not a JSON object");
    // Both bounds are inclusive. The range is checked on the long long, before the cast to int, so
    // 4294972351 is refused instead of wrapping round to 5055.
    auto num = [&](const nlohmann::json& v, const std::string& key, int lo, int hi) {
      if (!v.is_number_integer()) throw std::runtime_error("'" + key + "' is not a whole number");
      long long n = v.get<long long>();
      if (n < lo || n > hi) throw std::runtime_error("'" + key + "' must be from " + std::to_string(lo) + " to " + std::to_string(hi));
      return int(n);
    };
    // A missing key leaves the setting as it was in c. bufferedCalls and objectsPerPlayer can be
    // set only here, while the registry's settings have flags and no keys.
    for (auto& [key, v] : j.items()) {
      if (key == "address") {
        if (!v.is_string()) throw std::runtime_error("'address' is not a text");
        c.address = v.get<std::string>();
      } else if (key == "port")
        c.port = uint16_t(num(v, key, 0, 65535));
      else if (key == "listeners")
        c.listeners = num(v, key, 1, 16);
      else if (key == "peers")
        c.peerLimit = num(v, key, 1, 4095);
      else if (key == "rooms")
        c.roomLimit = num(v, key, 1, 100000);
      else if (key == "roomPlayers")
        c.maxPlayersPerRoom = num(v, key, 1, 64);
      else if (key == "peerTimeoutMs")
        c.peerTimeoutMs = num(v, key, 1000, 600000);
      else if (key == "malformedLimit")
        c.malformedLimit = num(v, key, 0, 100000);
      else if (key == "bufferedCalls")
        c.bufferedCallLimit = num(v, key, 0, 100000);
      else if (key == "objectsPerPlayer")
        c.objectsPerPlayer = num(v, key, 1, 999);
      else if (key == "statePort")
        c.statePort = num(v, key, -1, 65535);
      else
        throw std::runtime_error("unknown key '" + key + "'");
    }
    return true;
  } catch (const std::exception& e) {
    error = path + ": " + e.what();
    return false;
  }
}

}  // namespace

// Returns 2 for bad flags or settings, 1 when the server or the registry fails to start, and 0
// after a normal stop.
int main(int argc, char** argv) {
  CLI::App app{"roomsd: the rooms server of drive's online play"};
  std::string config;
  app.add_option("--config", config, "A JSON file of settings (flags given too win)")->check(CLI::ExistingFile);
  platform::RoomsServerConfig c;
  std::string address;
  // Each starting value lies outside the range its flag accepts, which is how a flag not given is
  // recognised later. Hence -1 for port and malformed, where 0 is a valid choice, and -2 for
  // statePort, where -1 is one too.
  int port = -1, listeners = 0, peers = 0, rooms = 0, roomPlayers = 0, timeout = 0, malformed = -1, statePort = -2;
  app.add_option("--address", address, "The address to listen on (default 127.0.0.1)");
  app.add_option("--port", port, "The UDP port (default 5055; 0 picks a free one)")->check(CLI::Range(0, 65535));
  app.add_option("--listeners", listeners, "Listen on this many consecutive ports (4095 peers each)")->check(CLI::Range(1, 16));
  app.add_option("--peers", peers, "Peers a listener takes")->check(CLI::Range(1, 4095));
  app.add_option("--state-port", statePort,
                 "The UDP port of the first listener's raw car states, the next ones for the others (default 0: free ports, "
                 "named to clients; -1: states on the connections alone)")
      ->check(CLI::Range(-1, 65535));
  app.add_option("--rooms", rooms, "Rooms the server holds")->check(CLI::Range(1, 100000));
  app.add_option("--room-players", roomPlayers, "Largest room, and the size of a room that asks for 0")->check(CLI::Range(1, 64));
  app.add_option("--peer-timeout-ms", timeout, "A silent client is dropped after this")->check(CLI::Range(1000, 600000));
  app.add_option("--malformed-limit", malformed, "Malformed messages in 10 s that disconnect a client")->check(CLI::Range(0, 100000));
  // These flags write straight into the registry's settings, so one that is not given leaves the
  // struct's own default.
  platform::RoomRegistryConfig reg;
  app.add_option("--registry", reg.url, "Join a cluster whose rooms are registered in Redis at redis://HOST:PORT");
  app.add_option("--public-address", reg.publicAddress,
                 "HOST:PORT where clients reach this node (default: --address and the bound port; port 0: the bound port)");
  app.add_option("--registry-ttl-ms", reg.ttlMs, "The node's registration expires this long after its last refresh")
      ->check(CLI::Range(300, 600000));
  app.add_option("--reservation-ms", reg.reservationMs, "A seat reserved by a random join waits this long for its player")
      ->check(CLI::Range(100, 600000));
  bool dieWithParent = false;
  app.add_flag("--die-with-parent", dieWithParent, "Stop when the process that started it ends (tests, bots)");
  // CallForHelp derives from ParseError, so it has to be caught first or --help would end with
  // status 2.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return 2;
  }
  std::string error;
  // The path comes from a flag, so the file is read after parsing, but before the flags are copied
  // over it below; that order is what lets flags win.
  if (!config.empty() && !LoadConfig(config, c, error)) {
    std::fprintf(stderr, "roomsd: %s\n", error.c_str());
    return 2;
  }
  // With "port": 6000 in the file, --port 0 still replaces it, since 0 passes the test, while
  // leaving --port out keeps -1 here and 6000 in c.
  if (!address.empty()) c.address = address;
  if (port >= 0) c.port = uint16_t(port);
  if (listeners) c.listeners = listeners;
  if (peers) c.peerLimit = peers;
  if (rooms) c.roomLimit = rooms;
  if (roomPlayers) c.maxPlayersPerRoom = roomPlayers;
  if (timeout) c.peerTimeoutMs = timeout;
  if (malformed >= 0) c.malformedLimit = malformed;
  if (statePort >= -1) c.statePort = statePort;

  // Installed before the server starts, so a signal during start-up is remembered in gStop and
  // does not kill the process halfway. The parent's death below arrives as SIGTERM and takes the
  // same path.
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  if (dieWithParent) {
    // A test that dies before it stops its server must not leave one running (and holding the
    // test runner's output open); the parent may already be gone by now.
    const pid_t parent = getppid();
    // The kernel sends this signal only for a parent that ends after the call.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent that ended between the two calls shows as a changed parent id, and one gone before
    // the first shows as 1. Nothing has been started yet, so returning is enough.
    if (getppid() != parent || parent == 1) return 0;
  }
  // Only checks the URL, with no outputs asked for, so that a mistyped one ends the program before
  // a port is bound.
  if (!reg.url.empty() && !platform::RoomRegistry::ParseUrl(reg.url, nullptr, nullptr, &error)) {
    std::fprintf(stderr, "roomsd: %s\n", error.c_str());
    return 2;
  }
  platform::RoomsServer server(c);
  if (!server.Start(&error)) {
    std::fprintf(stderr, "roomsd: %s\n", error.c_str());
    return 1;
  }
  // Declared after the server it is given, so on an early return it is destroyed first.
  std::unique_ptr<platform::RoomRegistry> registry;
  if (!reg.url.empty()) {
    // A reference into reg: the edits below are what the registry is constructed with.
    std::string& pub = reg.publicAddress;
    if (pub.empty()) {
      // A wildcard address means every interface and is nothing a client could connect to, so no
      // public address can be derived from it.
      if (c.address == "0.0.0.0" || c.address == "::") {
        std::fprintf(stderr, "roomsd: listening on %s, the cluster needs --public-address\n", c.address.c_str());
        return 2;
      }
      pub = c.address + ":0";
    }
    // The last colon separates the port, so a host that contains colons stays whole.
    auto colon = pub.rfind(':');
    // The order matters: by the time stol runs, the port is known to be one to five digits, so it
    // can neither throw nor overflow. 65535 passes, while 65536, 065535 and an empty port are
    // refused.
    if (colon == std::string::npos || colon == 0 || pub.find_first_not_of("0123456789", colon + 1) != std::string::npos ||
        colon + 1 == pub.size() || pub.size() - colon > 6 || std::stol(pub.substr(colon + 1)) > 65535) {
      std::fprintf(stderr, "roomsd: --public-address is HOST:PORT, got '%s'\n", pub.c_str());
      return 2;
    }
    // Port 0 stands for the bound one, known only since Start: "game1:0" on a server bound to 5055
    // becomes "game1:5055".
    if (std::stol(pub.substr(colon + 1)) == 0) pub = pub.substr(0, colon + 1) + std::to_string(server.port());
    registry = std::make_unique<platform::RoomRegistry>(reg, server);
    if (!registry->Start(&error)) {
      std::fprintf(stderr, "roomsd: %s\n", error.c_str());
      return 1;
    }
    // Attached only once the registry has started, and before Run begins serving.
    server.SetListener(registry.get());
  }
  // The bound port on a line of its own, for whoever started it with --port 0.
  std::printf("roomsd port %u\n", unsigned(server.port()));
  // Output to a pipe is buffered, and Run does not return until the stop, so without the flush
  // whoever waits for the port would not see it.
  std::fflush(stdout);
  server.Run(gStop);
  // Detached before the reset below, so the server never holds a pointer to a destroyed registry.
  if (registry) server.SetListener(nullptr);
  registry.reset();  // leaves the registry
  auto& s = server.stats();
  engine::Log::Info("roomsd: " + std::to_string(s.statesIn.load()) + " states in, " + std::to_string(s.statesOut.load()) +
                    " out, " + std::to_string(s.malformed.load()) + " malformed messages");
  return 0;
}
