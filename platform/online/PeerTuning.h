#pragma once
// How every peer of ours, client or server side, sets up an ENet connection once it is up.
#include <enet/enet.h>

#include <random>

namespace platform {

inline void TuneStatePeer(ENetPeer* peer) {
  // The state stream is already small and sent at its own rate: ENet's throttle, which drops
  // unreliable packets as round trips grow, would only lose states.
  enet_peer_throttle_configure(peer, 5000, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
  // ENet keeps a connection alive with a reliable ping every 500 ms after the last
  // acknowledgement, and an unreliable stream acknowledges nothing: thousands of peers that
  // connected together ping (and acknowledge) in the same few milliseconds twice a second,
  // which stalls a server's pass for tens of milliseconds. Each peer pings every 1 to 2 s of its
  // own, so the pings spread out; time-outs (seconds) still see a dead peer in time.
  thread_local std::minstd_rand spread{std::random_device{}()};
  enet_peer_ping_interval(peer, 1000 + spread() % 1000);
}

}  // namespace platform
