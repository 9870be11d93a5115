#pragma once
// The rooms server: clients of one game version meet in the default lobby, join or create
// rooms, own networked objects with view numbers unique in their room, send remote calls (kept
// for late joiners when buffered) and stream object states, which the server relays to the
// room's other players as they arrive, one datagram a receiver per pass. It checks every message:
// a client acts only through objects it owns, sizes are bounded, and a peer that keeps sending
// malformed messages is disconnected. apps/roomsd runs it; tests run it on a thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

struct RoomsServerConfig {
  std::string address = "127.0.0.1";
  uint16_t port = 5055;       // 0: any free port (see RoomsServer::port)
  int listeners = 1;          // ENet hosts on consecutive ports, up to 4095 peers each
  int peerLimit = 4000;       // per listener
  int roomLimit = 4000;
  int maxPlayersPerRoom = 16;  // also a room's size when it asks for 0
  int peerTimeoutMs = 10000;   // a silent peer is dropped after this
  int malformedLimit = 20;     // malformed messages in malformedWindowMs that disconnect a peer
  int malformedWindowMs = 10000;
  int bufferedCallLimit = 512;  // buffered remote calls a room keeps
  int objectsPerPlayer = 32;
};

// Read from any thread.
struct RoomsServerStats {
  std::atomic<uint64_t> peers{0}, rooms{0};
  std::atomic<uint64_t> malformed{0}, refused{0}, disconnectedForMalformed{0};
  std::atomic<uint64_t> statesIn{0}, statesOut{0}, stateDatagramsOut{0}, staleStates{0};
  std::atomic<uint64_t> controlIn{0}, passes{0};
};

class RoomsServer {
 public:
  explicit RoomsServer(RoomsServerConfig config);
  ~RoomsServer();
  RoomsServer(const RoomsServer&) = delete;

  // Binds the listeners; false with *error when it cannot.
  bool Start(std::string* error);
  uint16_t port() const;  // the first listener's bound port
  // One pass: waits up to waitMs for traffic, handles all that arrived, relays, sends.
  void Poll(int waitMs);
  // Polls until stop reads true, then says goodbye to every peer (bounded, about half a second).
  void Run(const std::atomic<bool>& stop);
  void Shutdown();
  const RoomsServerStats& stats() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
