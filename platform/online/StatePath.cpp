/*
 * Carries state datagrams past ENet's own protocol in both directions, over the socket and
 * connection numbers that ENet already holds. Going out, Send writes header and payload to the
 * host's socket, or uses an ordinary ENet packet when the port is 0. Coming in, the hook set by
 * InterceptStates runs before ENet parses a datagram and fills in the event.
 */
#include "platform/online/StatePath.h"

#include "platform/online/Wire.h"

namespace platform::statepath {

// Shifting the bytes out keeps the layout independent of the machine's byte order: index 258 is
// written as 01 02.
void WriteHeader(uint8_t* out, uint16_t peerIndex, uint32_t connectId) {
  out[0] = 0xFF, out[1] = 0xFF;
  out[2] = uint8_t(peerIndex >> 8), out[3] = uint8_t(peerIndex);
  out[4] = uint8_t(connectId >> 24), out[5] = uint8_t(connectId >> 16), out[6] = uint8_t(connectId >> 8), out[7] = uint8_t(connectId);
}

bool ReadHeader(const uint8_t* data, size_t n, uint16_t* peerIndex, uint32_t* connectId) {
  // The length is tested first because the other tests read bytes; on false the outputs stay
  // unset.
  if (n < kHeader || data[0] != 0xFF || data[1] != 0xFF) return false;
  *peerIndex = uint16_t(data[2] << 8 | data[3]);
  *connectId = uint32_t(data[4]) << 24 | uint32_t(data[5]) << 16 | uint32_t(data[6]) << 8 | uint32_t(data[7]);
  return true;
}

bool Send(ENetPeer* server, uint16_t statePort, const uint8_t* data, size_t n) {
  if (!server || server->state != ENET_PEER_STATE_CONNECTED) return false;
  if (statePort == 0) {
    ENetPacket* pk = enet_packet_create(data, n, 0);
    if (enet_peer_send(server, wire::kStateChannel, pk) == 0) return true;
    // ENet takes the packet over only when the send succeeds, so after a failure it is still ours
    // to free.
    enet_packet_destroy(pk);
    return false;
  }
  uint8_t head[kHeader];
  WriteHeader(head, server->outgoingPeerID, server->connectID);
  ENetBuffer parts[2];
  parts[0].data = head, parts[0].dataLength = kHeader;
  parts[1].data = const_cast<uint8_t*>(data), parts[1].dataLength = n;
  ENetAddress to = server->address;
  to.port = statePort;
  return enet_socket_send(server->host->socket, &to, parts, 2) > 0;
}

namespace {

int ENET_CALLBACK Intercept(ENetHost* host, ENetEvent* event) {
  uint16_t index;
  uint32_t id;
  // 0 hands the datagram on to ENet's parser; 1 marks it as used up.
  if (!ReadHeader(host->receivedData, host->receivedDataLength, &index, &id)) return 0;
  if (index >= host->peerCount || !event) return 1;
  ENetPeer* peer = &host->peers[index];
  if (peer->state != ENET_PEER_STATE_CONNECTED || peer->connectID != id || peer->address.host != host->receivedAddress.host ||
      peer->address.port != host->receivedAddress.port)
    return 1;
  peer->lastReceiveTime = host->serviceTime;  // alive: no keep-alive ping needed while states come
  event->type = ENET_EVENT_TYPE_RECEIVE;
  event->peer = peer;
  event->channelID = wire::kStateChannel;
  event->data = 0;
  // The payload is copied, because ENet receives the next datagram into the same buffer.
  event->packet = enet_packet_create(host->receivedData + kHeader, host->receivedDataLength - kHeader, 0);
  if (!event->packet) event->type = ENET_EVENT_TYPE_NONE;
  return 1;
}

}  // namespace

void InterceptStates(ENetHost* host) {
  if (host) host->intercept = Intercept;
}

}  // namespace platform::statepath
