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
#include <vector>

#include "platform/online/Wire.h"

namespace platform {

struct RoomsServerConfig {
  std::string address = "127.0.0.1";
  uint16_t port = 5055;       // 0: any free port (see RoomsServer::port)
  int listeners = 1;          // ENet hosts on consecutive ports, up to 4095 peers each
  // Each listener's raw state socket: this port and the next ones; 0: any free ports (told to
  // clients in their welcome). Negative: no raw states, all on the connections.
  int statePort = 0;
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
  // Raw state datagrams that were not a connection's own (a wrong header, id or address), and
  // relayed datagrams the socket did not take.
  std::atomic<uint64_t> strayStates{0}, statesNotSent{0};
  std::atomic<uint64_t> controlIn{0}, passes{0};
};

class RoomsServer {
 public:
  // A room as the server's listener sees it at one of its changes.
  struct RoomView {
    const std::string& version;
    const std::string& name;
    int maxPlayers;
    int players;  // seats taken, dropped players still kept in them included
    bool open, visible;
    const wire::Properties& custom;
    const std::vector<std::string>& lobbyKeys;
  };
  // What a random join or a reserved join comes to, decided off the packet loop (Answer).
  struct Verdict {
    enum Kind { JoinHere, Redirect, CreateHere, Refuse, MatchHere } kind = MatchHere;
    std::string room;     // JoinHere: the room of this server; Redirect: the room there
    std::string address;  // Redirect: the node that holds it
    std::string token;    // JoinHere, Redirect: the reserved seat
    std::string reason;   // Refuse
  };
  // The room lifecycle and the random join, for a registry of rooms across many servers
  // (platform/online/RoomRegistry.h). Called on the server's thread; a callback must not block.
  struct Listener {
    virtual ~Listener() = default;
    virtual void RoomCreated(const RoomView& room) = 0;
    // A player took a seat; reservation is the token that held it, empty for a plain join.
    virtual void PlayerJoined(const RoomView& room, const std::string& reservation) = 0;
    virtual void PlayerLeft(const RoomView& room) = 0;
    virtual void RoomChanged(const RoomView& room) = 0;  // open, visible or properties
    virtual void RoomClosed(const std::string& version, const std::string& name) = 0;
    // A random join (or, with a token, a reserved join) to decide; true when the listener takes
    // it and will Answer(ticket, ...) later, false to have the server match it alone.
    virtual bool Match(uint64_t ticket, const std::string& version, const wire::JoinRandom& request) = 0;
    virtual bool CheckReservation(uint64_t ticket, const std::string& version, const std::string& room,
                                  const std::string& token) = 0;
    // A socket of the listener's that each pass waits on with the server's (-1: none; events as
    // for poll), and what that wait saw of it, every pass: the listener's I/O runs on the loop
    // without ever blocking it.
    virtual int PollFd(short* events) {
      (void)events;
      return -1;
    }
    virtual void Polled(short revents) { (void)revents; }
  };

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
  // The listener lives longer than the server's passes; null: none.
  void SetListener(Listener* listener);
  // From any thread: what a Match or CheckReservation came to, applied at the next pass, which
  // it wakes. A ticket whose peer has gone is dropped.
  void Answer(uint64_t ticket, Verdict verdict);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
