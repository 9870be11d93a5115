/*
 * Holds one ENet connection and moves it along on the caller's thread: events are handled in Poll,
 * in WaitFor, which loops over Poll, and during Disconnect's short wait. Control messages are
 * decoded into messages in arrival order. State datagrams work on the per-view maps in Impl: an
 * ack goes to the view's send stream, while an accepted state enters the view's ring and leaves an
 * ack behind. Those acks travel at the head of the next SendStates, so a bot that sends no states
 * acknowledges none.
 */
#include "platform/online/BotClient.h"

#include <enet/enet.h>

#include <chrono>
#include <map>
#include <mutex>

#include "platform/online/PeerTuning.h"
#include "platform/online/StatePath.h"

namespace platform {

struct BotClient::Impl {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  bool up = false;
  using Sent = state::SendStream;
  struct Recv {
    state::Ring ring;
    uint16_t last = 0;
    bool has = false;
  };
  std::map<int32_t, Sent> sent;
  std::map<int32_t, Recv> recv;
  // At most one entry per view, holding the newest sequence accepted since the last SendStates.
  std::vector<std::pair<int32_t, uint16_t>> acks;
  uint8_t buf[state::kDatagram];
  state::Frame scratch;
  ~Impl() {
    // The peer lives in memory the host owns, so it is reset first. After Disconnect both are null
    // and nothing is left to do.
    if (peer) enet_peer_reset(peer);
    if (host) enet_host_destroy(host);
  }
};

BotClient::BotClient() : impl_(std::make_unique<Impl>()) {
  static std::once_flag once;
  std::call_once(once, [] { enet_initialize(); });
}
BotClient::~BotClient() { Disconnect(); }

bool BotClient::connected() const { return impl_->up; }
int BotClient::socket() const { return impl_->host ? int(impl_->host->socket) : -1; }
uint16_t BotClient::serverIndex() const { return impl_->peer ? impl_->peer->outgoingPeerID : 0; }
uint32_t BotClient::connectId() const { return impl_->peer ? impl_->peer->connectID : 0; }

// Replays the message log, so the last join or leave wins: joined as 3, left, joined as 5 gives 5.
// Emptying messages therefore makes it 0.
int32_t BotClient::self() const {
  int32_t n = 0;
  for (auto& m : messages) {
    if (auto* j = std::get_if<wire::JoinedRoom>(&m)) n = j->self;
    if (std::holds_alternative<wire::LeftRoom>(m)) n = 0;
  }
  return n;
}

bool BotClient::Connect(const std::string& host, uint16_t port, const std::string& version, const std::string& name, int timeoutMs) {
  auto& m = *impl_;
  m.host = enet_host_create(nullptr, 1, wire::kChannels, 0, 0);
  if (!m.host) return false;
  m.host->maximumPacketSize = 64 * 1024;
  statepath::InterceptStates(m.host);
  ENetAddress a{};
  enet_address_set_host(&a, host.c_str());
  a.port = port;
  m.peer = enet_host_connect(m.host, &a, wire::kChannels, 0);
  if (!m.peer) return false;
  if (!WaitFor([&] { return m.up; }, timeoutMs)) return false;
  TuneStatePeer(m.peer);
  Send(wire::Hello{version, name});
  return WaitFor([&] { return Count<wire::Welcome>() > 0; }, timeoutMs);
}

void BotClient::Disconnect() {
  auto& m = *impl_;
  if (m.peer && m.up) {
    // This only queues the request; the service calls below send it and wait up to 300 ms for the
    // confirmation, dropping packets that still arrive.
    enet_peer_disconnect(m.peer, 0);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    ENetEvent ev;
    while (m.up && std::chrono::steady_clock::now() < until && enet_host_service(m.host, &ev, 10) >= 0) {
      if (ev.type == ENET_EVENT_TYPE_DISCONNECT) m.up = false;
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
    }
  }
  if (m.peer) enet_peer_reset(m.peer), m.peer = nullptr;
  if (m.host) enet_host_destroy(m.host), m.host = nullptr;
  m.up = false;
}

void BotClient::SendRaw(uint8_t channel, const std::string& bytes, bool reliable) {
  if (!impl_->peer) return;
  ENetPacket* pk = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  // ENet takes ownership of the packet only when the send succeeds, so a refused one is freed
  // here.
  if (enet_peer_send(impl_->peer, channel, pk) != 0) enet_packet_destroy(pk);
  enet_host_flush(impl_->host);
}

void BotClient::Send(const wire::ClientMessage& msg) { SendRaw(wire::kControlChannel, wire::EncodeClient(msg), true); }

void BotClient::SendState(int32_t view, const state::Frame& f) { SendStates({{view, f}}); }

void BotClient::SendStates(const std::vector<std::pair<int32_t, state::Frame>>& frames) {
  auto& m = *impl_;
  if (!m.peer) return;
  state::Writer w{m.buf, sizeof m.buf};
  w.Byte(state::kFromClient);
  w.Byte(uint8_t(std::min<size_t>(m.acks.size(), 64)));
  // The bound must match the count byte just written, or the reader would take acks for entries.
  for (size_t i = 0; i < m.acks.size() && i < 64; ++i) w.Varint(uint64_t(m.acks[i].first)), w.U16(m.acks[i].second);
  m.acks.clear();
  w.Byte(uint8_t(std::min<size_t>(frames.size(), 255)));
  for (size_t i = 0; i < frames.size() && i < 255; ++i) {
    auto& [view, f] = frames[i];
    stateBytesSent += state::WriteEntry(w, uint64_t(view), m.sent[view], f);
    ++statesSent;
  }
  statepath::Send(m.peer, rawStates ? statePort : 0, m.buf, w.n);
  enet_host_flush(m.host);
}

void BotClient::Poll(int waitMs) {
  auto& m = *impl_;
  if (!m.host) return;
  ENetEvent ev;
  int wait = waitMs;
  while (enet_host_service(m.host, &ev, uint32_t(wait)) > 0) {
    // Only the first service call may block; after one event the rest are taken without waiting.
    wait = 0;
    if (ev.type == ENET_EVENT_TYPE_CONNECT) m.up = true;
    if (ev.type == ENET_EVENT_TYPE_DISCONNECT) m.up = false;
    if (ev.type != ENET_EVENT_TYPE_RECEIVE) continue;
    if (ev.channelID == wire::kControlChannel) {
      auto msg = wire::DecodeServer(std::string_view(reinterpret_cast<const char*>(ev.packet->data), ev.packet->dataLength), nullptr);
      if (msg && std::holds_alternative<wire::Welcome>(*msg)) statePort = std::get<wire::Welcome>(*msg).statePort;
      if (msg) messages.push_back(std::move(*msg));
    } else {
      ++stateDatagramsReceived;
      state::ReadDatagram(
          ev.packet->data, ev.packet->dataLength, state::kFromServer, m.scratch,
          [&](uint64_t view, uint16_t seq) {
            auto it = m.sent.find(int32_t(view));
            // Checks the full 64-bit view: 2^32 + 5 narrows to 5 and would otherwise ack that
            // stream.
            if (view <= uint64_t(INT32_MAX) && it != m.sent.end()) it->second.Ack(seq);
          },
          [&](const state::EntryHead& h) -> const state::Frame* {
            auto it = m.recv.find(int32_t(h.view));
            // The base's sequence wraps in 16 bits: sequence 2 with back 5 means 65533.
            return it != m.recv.end() ? it->second.ring.Find(uint16_t(h.seq - h.back)) : nullptr;
          },
          [&](const state::EntryHead& h, const state::Frame& f) {
            const int32_t view = int32_t(h.view);
            auto& r = m.recv[view];
            // A state no newer than the last must not reach the ring, the acks or onState, or a
            // late datagram would move the view back.
            if (r.has && !state::Newer(h.seq, r.last)) return;
            r.ring.Put(h.seq, f);
            r.last = h.seq, r.has = true;
            bool had = false;
            for (auto& a : m.acks)
              if (a.first == view) a.second = h.seq, had = true;
            if (!had) m.acks.emplace_back(view, h.seq);
            ++statesReceived;
            if (onState) onState(view, f);
          });
    }
    enet_packet_destroy(ev.packet);
  }
}

bool BotClient::WaitFor(const std::function<bool()>& pred, int timeoutMs) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The condition is tested before the clock, so one already true needs no polling and one met by
  // the last Poll still counts.
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    Poll(5);
  }
  return true;
}

}  // namespace platform
