#pragma once
// Object states travel beside the ENet connection, as raw UDP datagrams: a server relaying the
// states of thousands of peers would otherwise pay ENet's walk over all of its peers on every
// pass and a system call for every datagram; raw, it reads and writes them in batches.
//
// Each datagram starts with a header that names its connection: FF FF, the peer's index at the
// receiving host (16 bits) and the connection's id (32 bits), both known to either end of an
// ENet connection, high byte first. A datagram is taken only from its connection's address.
// Clients send to the server's state port (wire::Welcome) from their connection's own socket;
// the server answers from the connection's port, and a client's host tells these datagrams from
// ENet's own by their first two bytes: ENet sends a connected client no datagram that starts
// FF FF, the peer id that means none.
#include <enet/enet.h>

#include <cstddef>
#include <cstdint>

namespace platform::statepath {

constexpr size_t kHeader = 8;

void WriteHeader(uint8_t* out, uint16_t peerIndex, uint32_t connectId);
// False for a datagram that does not start with a state header (or is too short for one).
bool ReadHeader(const uint8_t* data, size_t n, uint16_t* peerIndex, uint32_t* connectId);

// Sends a state datagram to the server over the connection `server`: raw to statePort, or on the
// connection's state channel when the server has no state port (0). False when it could not go.
bool Send(ENetPeer* server, uint16_t statePort, const uint8_t* data, size_t n);

// A client host's raw state datagrams, from the address of one of its connected peers and with
// that connection's id, come out of enet_host_service as receive events on the state channel of
// that peer; any other datagram with a state header is dropped, and ENet's own go on as before.
void InterceptStates(ENetHost* host);

}  // namespace platform::statepath
