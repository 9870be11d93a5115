#pragma once
// The shared registry of a cluster of rooms servers, in Redis: each node registers itself
// (address, rooms, players) under a key that expires unless refreshed, and every room it holds
// (game version, lobby-listed properties, open and visible, free seats). A random join on any
// node reserves a seat in a matching room of any node in one atomic step (a Lua script), and the
// player is sent there with the reservation; with nothing to match, the room is made on the
// node with the fewest players. Only matchmaking meets Redis: game traffic never does.
//
// The server's packet loop never waits for Redis. Joins go out on a non-blocking connection
// whose socket the loop's own wait includes: the scripts' answers are read when they arrive
// (RoomsServer::Answer), and a call unanswered after timeoutMs drops the connection and fails
// its joins over to this node alone. The lifecycle callbacks only note what changed; a thread
// of the registry, on a blocking connection of its own with the same time-out, refreshes the
// node and tells Redis about changed rooms in pipelined batches.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/online/RoomsServer.h"

namespace platform {

struct RoomRegistryConfig {
  std::string url;            // redis://HOST:PORT
  std::string publicAddress;  // HOST:PORT: where clients are sent to reach this node
  int ttlMs = 3000;           // the node's registration lives this long unless refreshed (every third of it)
  int reservationMs = 5000;   // a reserved seat waits this long for its player
  int claimMs = 10000;        // a claimed seat is held this long for the join to be told
  int timeoutMs = 250;        // one call to Redis (connecting too)
  std::string prefix = "drive:";
};

struct RoomRegistryStats {
  std::atomic<uint64_t> matched{0}, redirected{0}, created{0}, refused{0}, fallbacks{0}, errors{0}, batches{0};
};

class RoomRegistry : public RoomsServer::Listener {
 public:
  RoomRegistry(RoomRegistryConfig config, RoomsServer& server);
  ~RoomRegistry() override;  // stops the threads and takes the node and its rooms out of the registry
  RoomRegistry(const RoomRegistry&) = delete;

  // Connects, loads the scripts and registers the node; false with *error when Redis cannot be
  // reached. Later outages are retried: meanwhile joins are matched on this node alone.
  bool Start(std::string* error);
  const RoomRegistryStats& stats() const;

  // "redis://HOST:PORT"; false with *error for anything else.
  static bool ParseUrl(const std::string& url, std::string* host, int* port, std::string* error);

  // RoomsServer::Listener (the server's thread).
  void RoomCreated(const RoomsServer::RoomView& room) override;
  void PlayerJoined(const RoomsServer::RoomView& room, const std::string& reservation) override;
  void PlayerLeft(const RoomsServer::RoomView& room) override;
  void RoomChanged(const RoomsServer::RoomView& room) override;
  void RoomClosed(const std::string& version, const std::string& name) override;
  bool Match(uint64_t ticket, const std::string& version, const wire::JoinRandom& request) override;
  bool CheckReservation(uint64_t ticket, const std::string& version, const std::string& room, const std::string& token) override;
  int PollFd(short* events) override;
  void Polled(short revents) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
