#include "platform/online/RoomsServer.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "platform/online/PeerTuning.h"
#include "platform/online/StateCodec.h"
#include "platform/online/StatePath.h"
#include "platform/online/Wire.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
double NowMs() { return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count(); }

constexpr int kViewBlock = 1000;  // a player numbered n owns the views n*1000+1 .. n*1000+999
constexpr int kMaxAcks = 64;
constexpr double kPassMs = 2.0;         // the shortest pass
constexpr double kIdleServiceMs = 20.0;  // a quiet listener is still serviced this often
// With states raw, a listener's ENet traffic is control messages, pings and their
// acknowledgements. Each service walks all of its peers (about 0.1 us each), so a host is
// serviced at most every peers/kPeersPerMs ms, 10 ms at most: the walks stay a few percent of a
// core however many peers there are, and a host of a few dozen is serviced every pass, so that
// a join's round trips wait for nothing.
constexpr double kEnetServiceMs = 10.0;
constexpr double kPeersPerMs = 300.0;
constexpr int kRecvBatch = 64;     // raw state datagrams read by one call
constexpr int kRecvRounds = 64;    // calls a pass at most, so that a flood cannot hold a pass
constexpr int kSendBatch = 256;    // relayed datagrams written by one call
constexpr size_t kRawMax = statepath::kHeader + state::kDatagram;

struct Room;

struct Hop {  // what one receiver acknowledged of one object
  uint16_t acked = 0;
  bool hasAck = false;
  void Reset() { hasAck = false; }
};

// One relayed entry (view, seq, base back, body), encoded once a pass for every receiver that
// acknowledged the same frame: a room's receivers mostly share their base, so an object's state
// is encoded about once a pass however many receive it.
constexpr size_t kEntryMax = 5 + 2 + 1 + 1 + state::kMaxSlots / 2 + state::kMaxInts * 5;
struct Encoded {
  int32_t base = -2;  // -1: the whole frame; else the acknowledged seq it is a delta against
  uint16_t n = 0;
  uint8_t bytes[kEntryMax];
};
constexpr int kEncodings = 3;

struct NetObject {
  wire::ObjectInfo info;
  state::Ring recv;  // from the owner; relayed under the owner's own seq numbers
  uint16_t lastSeq = 0;
  bool hasState = false;
  bool dirty = false;
  std::vector<Hop> hops;  // by receiver slot
  int encodings = 0;      // used this pass
  std::array<Encoded, kEncodings> encoded;
};

struct Peer {
  ENetPeer* enet = nullptr;
  size_t index = 0;  // in the server's list of peers
  size_t listener = 0;
  bool raw = false;  // it sends states raw, so it reads them raw
  bool hello = false;
  std::string version, name;
  bool inLobby = false;
  Room* room = nullptr;
  int slot = -1;
  int32_t number = 0;
  int malformed = 0;
  double malformedSince = 0;
  bool dropping = false;
  int acks = 0;
  struct Ack {
    int32_t view;
    uint16_t seq;
  } ack[kMaxAcks];
};

struct Inactive {
  int32_t number;
  std::string name;
  double until;
};

struct Room {
  std::string version, name;
  wire::RoomOptions options;
  int maxPlayers = 0;
  std::vector<Peer*> slots;
  std::vector<Inactive> inactive;
  int32_t nextNumber = 1;
  std::vector<NetObject> objects;
  std::vector<wire::Rpc> buffered;
  bool dirty = false;
  double emptySince = -1;
  int occupied() const {
    int n = int(inactive.size());
    for (auto* p : slots) n += p != nullptr;
    return n;
  }
  NetObject* Find(int32_t view) {
    for (auto& o : objects)
      if (o.info.view == view) return &o;
    return nullptr;
  }
};

bool SameValue(const engine::Value& a, const engine::Value& b) {
  if (a.isNumber() && b.isNumber()) return a.number() == b.number();
  if (a.isBool() && b.isBool()) return a.boolean() == b.boolean();
  if (a.isText() && b.isText()) return a.text() == b.text();
  return false;
}

void EnsureEnet() {
  static std::once_flag once;
  std::call_once(once, [] { enet_initialize(); });
}

}  // namespace

// One listener's relayed datagrams of a pass, written with one system call per kSendBatch.
struct SendBatch {
  int fd = -1;
  int n = 0;
  std::array<mmsghdr, kSendBatch> msgs{};
  std::array<iovec, kSendBatch> iov{};
  std::array<sockaddr_in, kSendBatch> to{};
  std::array<std::array<uint8_t, kRawMax>, kSendBatch> bytes{};
};

struct RecvBatch {
  std::array<mmsghdr, kRecvBatch> msgs{};
  std::array<iovec, kRecvBatch> iov{};
  std::array<sockaddr_in, kRecvBatch> from{};
  std::array<std::array<uint8_t, kRawMax + 1>, kRecvBatch> bytes{};  // one more: a longer datagram shows as cut
};

struct RoomsServer::Impl {
  RoomsServerConfig cfg;
  RoomsServerStats stats;
  std::vector<ENetHost*> hosts;
  std::vector<int> stateFds;                    // a raw state socket a listener
  std::vector<std::unique_ptr<SendBatch>> sends;  // by listener
  std::vector<bool> enetQueued;                 // by listener: something waits for a flush
  std::unique_ptr<RecvBatch> recv = std::make_unique<RecvBatch>();
  std::vector<std::unique_ptr<Peer>> peers;  // stable addresses; ENet's peer data points here
  std::list<Room> rooms;
  std::vector<Room*> dirtyRooms;
  std::mt19937 rng{std::random_device{}()};
  uint8_t out[state::kDatagram];
  state::Frame scratch;
  std::vector<pollfd> pollFds;
  std::vector<double> hostServiced;  // when each listener was last serviced
  double lastPass = 0;
  // The cluster's listener: the joins it decides wait here by ticket until it answers.
  Listener* listener = nullptr;
  std::unordered_map<uint64_t, Peer*> waiting;
  std::unordered_map<uint64_t, wire::JoinRandom> pendingRequests;  // random joins among them
  uint64_t nextTicket = 1;
  std::mutex answersMutex;
  std::vector<std::pair<uint64_t, Verdict>> answers, applying;
  int wakeFd = -1;

  ~Impl() {
    for (auto* h : hosts) enet_host_destroy(h);
    for (int fd : stateFds) close(fd);
    if (wakeFd >= 0) close(wakeFd);
  }

  RoomView View(const Room& r) const {
    return {r.version, r.name, r.maxPlayers, r.occupied(), r.options.open, r.options.visible, r.options.custom, r.options.lobbyKeys};
  }
  void ApplyAnswers() {
    {
      std::lock_guard lock(answersMutex);
      applying.swap(answers);
    }
    for (auto& [ticket, v] : applying) {
      auto it = waiting.find(ticket);
      auto request = pendingRequests.extract(ticket);
      if (it == waiting.end()) continue;  // the peer left meanwhile
      Peer& p = *it->second;
      waiting.erase(it);
      if (p.room) continue;
      switch (v.kind) {
        case Verdict::JoinHere: {
          Room* r = FindRoom(p.version, v.room);
          if (!r || r->occupied() >= r->maxPlayers) {
            Fail(p, wire::Request::JoinRandom, "the reserved room is gone or full");
            break;
          }
          Join(p, *r, v.token);
          break;
        }
        case Verdict::Redirect:
          SendControl(p, wire::Redirect{v.address, v.room, v.token});
          break;
        case Verdict::CreateHere:
          Fail(p, wire::Request::JoinRandom, "no match found");
          break;
        case Verdict::Refuse:
          Fail(p, wire::Request::JoinRandom, v.reason);
          break;
        case Verdict::MatchHere:
          if (request) MatchLocally(p, request.mapped());
          break;
      }
    }
    applying.clear();
  }

  // ---- sending ----
  void Queue(Peer& p, uint8_t channel, const void* data, size_t n, uint32_t flags) {
    ENetPacket* pk = enet_packet_create(data, n, flags);
    if (enet_peer_send(p.enet, channel, pk) != 0) enet_packet_destroy(pk);
    enetQueued[p.listener] = true;
  }
  void SendControl(Peer& p, const wire::ServerMessage& m) {
    if (!p.enet) return;
    std::string bytes = wire::EncodeServer(m);
    Queue(p, wire::kControlChannel, bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  }
  void SendRoom(Room& r, const wire::ServerMessage& m, const Peer* except) {
    std::string bytes;
    for (auto* p : r.slots)
      if (p && p != except && p->enet) {
        if (bytes.empty()) bytes = wire::EncodeServer(m);
        Queue(*p, wire::kControlChannel, bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
      }
  }

  // ---- refusing ----
  void Malformed(Peer& p, const std::string& why) {
    ++stats.malformed;
    double now = NowMs();
    if (now - p.malformedSince > cfg.malformedWindowMs) p.malformed = 0, p.malformedSince = now;
    if (++p.malformed == 1) engine::Log::Error("roomsd: refused a message from '" + p.name + "': " + why);
    if (p.malformed > cfg.malformedLimit && !p.dropping && p.enet) {
      p.dropping = true;
      ++stats.disconnectedForMalformed;
      engine::Log::Error("roomsd: disconnecting '" + p.name + "' after " + std::to_string(p.malformed) + " malformed messages");
      enet_peer_disconnect_later(p.enet, 1);
      enetQueued[p.listener] = true;
    }
  }
  void Fail(Peer& p, wire::Request what, const std::string& why) {
    ++stats.refused;
    SendControl(p, wire::Failed{what, why});
  }

  // ---- rooms ----
  Room* FindRoom(const std::string& version, const std::string& name) {
    for (auto& r : rooms)
      if (r.version == version && r.name == name) return &r;
    return nullptr;
  }
  wire::RoomList ListFor(const std::string& version) {
    wire::RoomList l;
    for (auto& r : rooms) {
      if (r.version != version || !r.options.visible || l.rooms.size() >= wire::kMaxRooms) continue;
      wire::RoomInfo info{r.name, r.occupied(), r.maxPlayers, r.options.open, {}};
      for (auto& k : r.options.lobbyKeys)
        if (auto it = r.options.custom.find(k); it != r.options.custom.end()) info.lobbyProperties.insert(*it);
      l.rooms.push_back(std::move(info));
    }
    return l;
  }

  void Join(Peer& p, Room& r, const std::string& reservation = {}) {
    int slot = -1;
    for (int i = 0; i < int(r.slots.size()); ++i)
      if (!r.slots[i]) {
        slot = i;
        break;
      }
    p.room = &r, p.slot = slot, p.number = r.nextNumber++, p.inLobby = false, p.acks = 0;
    r.slots[slot] = &p;
    r.emptySince = -1;
    for (auto& o : r.objects) o.hops[slot].Reset();
    wire::JoinedRoom j{r.name, p.number, r.maxPlayers, r.options.custom, {}};
    for (auto* q : r.slots)
      if (q) j.players.push_back({q->number, q->name});
    for (auto& in : r.inactive) j.players.push_back({in.number, in.name});
    SendControl(p, j);
    for (auto& o : r.objects) SendControl(p, wire::Instantiated{o.info});
    for (auto& call : r.buffered) SendControl(p, call);
    SendRoom(r, wire::PlayerEntered{{p.number, p.name}}, &p);
    engine::Log::Info("roomsd: '" + p.name + "' joined room '" + r.name + "' as player " + std::to_string(p.number));
    if (listener) listener->PlayerJoined(View(r), reservation);
  }

  void RemoveObjectsOf(Room& r, int32_t owner) {
    for (size_t i = 0; i < r.objects.size();)
      if (r.objects[i].info.owner == owner) {
        int32_t view = r.objects[i].info.view;
        std::erase_if(r.buffered, [&](const wire::Rpc& c) { return c.view == view; });
        r.objects.erase(r.objects.begin() + long(i));
        SendRoom(r, wire::Destroyed{view}, nullptr);
      } else
        ++i;
    std::erase_if(r.buffered, [&](const wire::Rpc& c) { return c.sender == owner; });
  }

  // A player is gone for good: tell the others, clean up, and close an empty room.
  void PlayerGone(Room& r, int32_t number) {
    SendRoom(r, wire::PlayerLeft{number}, nullptr);
    if (r.options.cleanupOnLeave) RemoveObjectsOf(r, number);
    if (r.occupied() == 0) r.emptySince = NowMs();
    if (listener) listener->PlayerLeft(View(r));
  }

  void Leave(Peer& p, bool dropped) {
    Room* r = p.room;
    if (!r) return;
    r->slots[p.slot] = nullptr;
    p.room = nullptr, p.slot = -1;
    int32_t number = p.number;
    p.number = 0;
    engine::Log::Info("roomsd: '" + p.name + "' left room '" + r->name + "'");
    if (dropped && r->options.playerTtlMs > 0) {
      r->inactive.push_back({number, p.name, NowMs() + r->options.playerTtlMs});
      return;
    }
    PlayerGone(*r, number);
  }

  void Expire() {
    double now = NowMs();
    for (auto it = rooms.begin(); it != rooms.end();) {
      Room& r = *it;
      for (size_t i = 0; i < r.inactive.size();)
        if (r.inactive[i].until <= now) {
          int32_t n = r.inactive[i].number;
          r.inactive.erase(r.inactive.begin() + long(i));
          PlayerGone(r, n);
        } else
          ++i;
      if (r.emptySince >= 0 && r.occupied() == 0 && now - r.emptySince >= r.options.emptyRoomTtlMs) {
        engine::Log::Info("roomsd: closed empty room '" + r.name + "'");
        if (listener) listener->RoomClosed(r.version, r.name);
        std::erase(dirtyRooms, &r);
        it = rooms.erase(it);
        --stats.rooms;
      } else
        ++it;
    }
  }

  // ---- control messages ----
  void OnControl(Peer& p, std::string_view bytes) {
    ++stats.controlIn;
    std::string error;
    auto m = wire::DecodeClient(bytes, &error);
    if (!m) return Malformed(p, error);
    if (!p.hello && !std::holds_alternative<wire::Hello>(*m)) return Malformed(p, "a message before hello");
    std::visit([&](auto& x) { Handle(p, x); }, *m);
  }

  void Handle(Peer& p, const wire::Hello& h) {
    if (p.hello) return Malformed(p, "hello twice");
    p.hello = true, p.version = h.version, p.name = h.name;
    SendControl(p, wire::Welcome{uint16_t(stateFds.empty() ? 0 : StatePort(p.listener))});
  }
  void Handle(Peer& p, const wire::SetName& s) {
    p.name = s.name;
    if (p.room) SendRoom(*p.room, wire::NameChanged{{p.number, p.name}}, nullptr);
  }
  void Handle(Peer& p, const wire::JoinLobby&) {
    p.inLobby = true;
    SendControl(p, wire::JoinedLobby{});
    SendControl(p, ListFor(p.version));
  }
  // A join the listener decides, answering later; false when there is none or it declines.
  bool Defer(Peer& p, const std::function<bool(uint64_t)>& ask) {
    if (!listener) return false;
    for (auto& [t, q] : waiting)
      if (q == &p) return Fail(p, wire::Request::JoinRandom, "a join is under way"), true;
    uint64_t ticket = nextTicket++;
    waiting[ticket] = &p;
    if (ask(ticket)) return true;
    waiting.erase(ticket);
    return false;
  }
  void Handle(Peer& p, const wire::JoinRandom& j) {
    if (p.room) return Fail(p, wire::Request::JoinRandom, "already in a room");
    if (Defer(p, [&](uint64_t t) {
          pendingRequests[t] = j;
          if (listener->Match(t, p.version, j)) return true;
          pendingRequests.erase(t);
          return false;
        }))
      return;
    MatchLocally(p, j);
  }
  void Handle(Peer& p, const wire::JoinReserved& j) {
    if (p.room) return Fail(p, wire::Request::JoinRandom, "already in a room");
    if (!FindRoom(p.version, j.room)) return Fail(p, wire::Request::JoinRandom, "no room '" + j.room + "' here");
    if (!Defer(p, [&](uint64_t t) { return listener->CheckReservation(t, p.version, j.room, j.token); }))
      Fail(p, wire::Request::JoinRandom, "this server takes no reservations");
  }
  void MatchLocally(Peer& p, const wire::JoinRandom& j) {
    for (auto& r : rooms) {
      if (r.version != p.version || !r.options.visible || !r.options.open || r.occupied() >= r.maxPlayers) continue;
      if (j.expectedMaxPlayers != 0 && r.maxPlayers != j.expectedMaxPlayers) continue;
      bool match = true;
      for (auto& [k, v] : j.filter) {
        bool listed = std::find(r.options.lobbyKeys.begin(), r.options.lobbyKeys.end(), k) != r.options.lobbyKeys.end();
        auto it = r.options.custom.find(k);
        if (!listed || it == r.options.custom.end() || !SameValue(it->second, v)) match = false;
      }
      if (match) return Join(p, r);
    }
    Fail(p, wire::Request::JoinRandom, "no match found");
  }
  void Handle(Peer& p, const wire::CreateRoom& c) {
    if (p.room) return Fail(p, wire::Request::CreateRoom, "already in a room");
    if (int(rooms.size()) >= cfg.roomLimit) return Fail(p, wire::Request::CreateRoom, "the server holds its limit of rooms");
    if (c.options.maxPlayers > cfg.maxPlayersPerRoom)
      return Fail(p, wire::Request::CreateRoom, "more players than the server's limit of " + std::to_string(cfg.maxPlayersPerRoom));
    std::string name = c.name;
    while (name.empty() || (c.name.empty() && FindRoom(p.version, name)))
      name = "room-" + std::to_string(std::uniform_int_distribution<uint32_t>(0, 0x7fffffff)(rng));
    if (FindRoom(p.version, name)) return Fail(p, wire::Request::CreateRoom, "a room named '" + name + "' exists");
    Room& r = rooms.emplace_back();
    ++stats.rooms;
    r.version = p.version, r.name = name, r.options = c.options;
    r.maxPlayers = c.options.maxPlayers > 0 ? c.options.maxPlayers : cfg.maxPlayersPerRoom;
    r.slots.assign(size_t(r.maxPlayers), nullptr);
    r.objects.reserve(size_t(r.maxPlayers) * 2);
    engine::Log::Info("roomsd: '" + p.name + "' created room '" + name + "' for " + std::to_string(r.maxPlayers) + " players");
    if (listener) listener->RoomCreated(View(r));
    Join(p, r);
  }
  void Handle(Peer& p, const wire::LeaveRoom&) {
    if (!p.room) return Malformed(p, "leave outside a room");
    Leave(p, false);
    SendControl(p, wire::LeftRoom{});
  }
  void Handle(Peer& p, const wire::Instantiate& in) {
    if (!p.room) return Fail(p, wire::Request::Instantiate, "not in a room");
    Room& r = *p.room;
    int32_t view = in.object.view;
    if (view / kViewBlock != p.number || view % kViewBlock == 0) return Malformed(p, "a view number outside the player's own");
    if (r.Find(view)) return Malformed(p, "view number " + std::to_string(view) + " is taken");
    int mine = 0;
    for (auto& o : r.objects) mine += o.info.owner == p.number;
    if (mine >= cfg.objectsPerPlayer) return Fail(p, wire::Request::Instantiate, "too many objects");
    NetObject& o = r.objects.emplace_back();
    o.info = in.object;
    o.info.owner = p.number;
    o.hops.resize(r.slots.size());
    SendRoom(r, wire::Instantiated{o.info}, &p);
  }
  void Handle(Peer& p, const wire::DestroyObject& d) {
    if (!p.room) return Malformed(p, "destroy outside a room");
    Room& r = *p.room;
    NetObject* o = r.Find(d.view);
    if (!o) return;  // gone already: a race, not a fault
    if (o->info.owner != p.number) return Malformed(p, "destroy of view " + std::to_string(d.view) + ", which it does not own");
    std::erase_if(r.buffered, [&](const wire::Rpc& c) { return c.view == d.view; });
    r.objects.erase(r.objects.begin() + (o - r.objects.data()));
    SendRoom(r, wire::Destroyed{d.view}, &p);
  }
  void Handle(Peer& p, const wire::Rpc& call) {
    if (!p.room) return Fail(p, wire::Request::Rpc, "not in a room");
    Room& r = *p.room;
    NetObject* o = r.Find(call.view);
    if (!o) return;  // destroyed in flight
    if (o->info.owner != p.number)
      return Malformed(p, "a remote call through view " + std::to_string(call.view) + ", which it does not own");
    wire::Rpc relay = call;
    relay.sender = p.number;
    if (wire::Buffered(call.target)) {
      if (int(r.buffered.size()) >= cfg.bufferedCallLimit) return Fail(p, wire::Request::Rpc, "the room's buffer of calls is full");
      r.buffered.push_back(relay);
    }
    // The sender ran an all-players call itself when it sent it.
    SendRoom(r, relay, &p);
  }

  // ---- states ----
  void OnState(Peer& p, const uint8_t* data, size_t len) {
    state::Reader in{data, len};
    if (in.Byte() != state::kFromClient) return Malformed(p, "not a state datagram");
    Room* r = p.room;
    int acks = in.Byte();
    for (int i = 0; i < acks && !in.bad; ++i) {
      int64_t view = int64_t(in.Varint());
      uint16_t seq = in.U16();
      if (in.bad) break;
      if (!r) continue;
      if (NetObject* o = r->Find(int32_t(std::min<int64_t>(view, INT32_MAX)))) {
        Hop& h = o->hops[size_t(p.slot)];
        if (o->recv.Find(seq) && (!h.hasAck || state::Newer(seq, h.acked))) h.acked = seq, h.hasAck = true;
      }
    }
    int entries = in.Byte();
    if (in.bad) return Malformed(p, "a cut state datagram");
    if (entries && !r) return Malformed(p, "states outside a room");
    for (int i = 0; i < entries; ++i) {
      uint64_t view = in.Varint();
      uint16_t seq = in.U16();
      uint8_t back = in.Byte();
      if (in.bad) return Malformed(p, "a cut state entry");
      NetObject* o = view <= uint64_t(INT32_MAX) ? r->Find(int32_t(view)) : nullptr;
      if (!o) return;  // destroyed in flight: the rest cannot be read without it
      if (o->info.owner != p.number) return Malformed(p, "a state for view " + std::to_string(view) + ", which it does not own");
      const state::Frame* base = nullptr;
      if (back) {
        base = o->recv.Find(uint16_t(seq - back));
        if (!base) {
          ++stats.staleStates;
          return;
        }
      }
      if (!state::DecodeBody(in, back == 0, base, scratch)) return Malformed(p, "a malformed state body");
      if (o->hasState && !state::Newer(seq, o->lastSeq)) continue;
      o->recv.Put(seq, scratch);
      o->lastSeq = seq, o->hasState = true;
      ++stats.statesIn;
      if (!o->dirty) o->dirty = true;
      if (!r->dirty) r->dirty = true, dirtyRooms.push_back(r);
      // Acknowledge it to the sender with the next relay.
      int k = 0;
      while (k < p.acks && p.ack[k].view != o->info.view) ++k;
      if (k == p.acks && p.acks < kMaxAcks) ++p.acks;
      if (k < kMaxAcks) p.ack[k] = {o->info.view, seq};
    }
  }

  void SendDatagram(Peer& p, size_t n) {
    ++stats.stateDatagramsOut;
    if (!p.raw) return Queue(p, wire::kStateChannel, out, n, 0);
    SendBatch& b = *sends[p.listener];
    if (b.n == kSendBatch) FlushStates(b);
    const int i = b.n++;
    statepath::WriteHeader(b.bytes[size_t(i)].data(), p.enet->outgoingPeerID, p.enet->connectID);
    std::memcpy(b.bytes[size_t(i)].data() + statepath::kHeader, out, n);
    b.iov[size_t(i)] = {b.bytes[size_t(i)].data(), statepath::kHeader + n};
    sockaddr_in& to = b.to[size_t(i)];
    to.sin_family = AF_INET, to.sin_addr.s_addr = p.enet->address.host, to.sin_port = htons(p.enet->address.port);
    b.msgs[size_t(i)].msg_hdr = {};
    b.msgs[size_t(i)].msg_hdr.msg_name = &to;
    b.msgs[size_t(i)].msg_hdr.msg_namelen = sizeof to;
    b.msgs[size_t(i)].msg_hdr.msg_iov = &b.iov[size_t(i)];
    b.msgs[size_t(i)].msg_hdr.msg_iovlen = 1;
  }
  // Unreliable, like the stream: what the socket does not take now is lost and counted.
  void FlushStates(SendBatch& b) {
    int done = 0;
    while (done < b.n) {
      int sent = sendmmsg(b.fd, b.msgs.data() + done, unsigned(b.n - done), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (sent <= 0) {
        if (sent < 0 && errno == EINTR) continue;
        stats.statesNotSent += uint64_t(b.n - done);
        break;
      }
      done += sent;
    }
    b.n = 0;
  }

  // A listener's raw state datagrams: each is its connection's, from its address, or dropped.
  void ReadStates(size_t listener) {
    RecvBatch& rb = *recv;
    ENetHost* h = hosts[listener];
    const enet_uint32 heard = enet_time_get();
    for (int round = 0; round < kRecvRounds; ++round) {
      for (int i = 0; i < kRecvBatch; ++i) {
        rb.iov[size_t(i)] = {rb.bytes[size_t(i)].data(), rb.bytes[size_t(i)].size()};
        rb.msgs[size_t(i)].msg_hdr = {};
        rb.msgs[size_t(i)].msg_hdr.msg_name = &rb.from[size_t(i)];
        rb.msgs[size_t(i)].msg_hdr.msg_namelen = sizeof rb.from[size_t(i)];
        rb.msgs[size_t(i)].msg_hdr.msg_iov = &rb.iov[size_t(i)];
        rb.msgs[size_t(i)].msg_hdr.msg_iovlen = 1;
      }
      int got = recvmmsg(stateFds[listener], rb.msgs.data(), kRecvBatch, MSG_DONTWAIT, nullptr);
      if (got <= 0) return;
      for (int i = 0; i < got; ++i) {
        const uint8_t* d = rb.bytes[size_t(i)].data();
        const size_t n = rb.msgs[size_t(i)].msg_len;
        const sockaddr_in& from = rb.from[size_t(i)];
        uint16_t index;
        uint32_t id;
        if (n > kRawMax || !statepath::ReadHeader(d, n, &index, &id) || index >= h->peerCount) {
          ++stats.strayStates;
          continue;
        }
        ENetPeer* e = &h->peers[index];
        auto* p = static_cast<Peer*>(e->data);
        // Nobody to blame for a datagram that is not its connection's: it may be forged.
        if (!p || e->state != ENET_PEER_STATE_CONNECTED || e->connectID != id || from.sin_family != AF_INET ||
            e->address.host != from.sin_addr.s_addr || e->address.port != ntohs(from.sin_port)) {
          ++stats.strayStates;
          continue;
        }
        if (p->dropping) continue;
        // A streaming peer is plainly alive: ENet pings a peer it has heard nothing from for
        // its ping interval, and counts only its own acknowledgements as hearing.
        e->lastReceiveTime = heard;
        p->raw = true;
        OnState(*p, d + statepath::kHeader, n - statepath::kHeader);
      }
      if (got < kRecvBatch) return;
    }
  }
  uint16_t StatePort(size_t listener) const {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(stateFds[listener], reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
  }

  // The entry of o's newest state for a receiver that acknowledged h: whole, or a delta against
  // the acknowledged frame while the owner's ring still holds it.
  const Encoded& EntryFor(NetObject& o, const state::Frame& cur, const Hop& h) {
    const state::Frame* base = nullptr;
    int32_t key = -1;
    if (h.hasAck && uint16_t(o.lastSeq - h.acked) < state::kRing)
      if (const state::Frame* b = o.recv.Find(h.acked); b && b != &cur && b->SameShape(cur)) base = b, key = h.acked;
    for (int i = 0; i < o.encodings; ++i)
      if (o.encoded[size_t(i)].base == key) return o.encoded[size_t(i)];
    // A full cache (receivers on more than three bases) reuses its last place.
    Encoded& e = o.encoded[size_t(std::min(o.encodings, kEncodings - 1))];
    o.encodings = std::min(o.encodings + 1, kEncodings);
    state::Writer w{e.bytes, sizeof e.bytes};
    w.Varint(uint64_t(o.info.view)), w.U16(o.lastSeq), w.Byte(base ? uint8_t(o.lastSeq - h.acked) : 0);
    state::EncodeBody(w, cur, base);
    e.base = key;
    e.n = w.overflow ? 0 : uint16_t(w.n);  // a frame bigger than its bound cannot be made; never sent
    return e;
  }

  // Each receiver of a room gets this pass's newest states of the others' objects, and the acks
  // of its own, in one datagram; what does not fit spills into the next.
  void Relay(Room& r) {
    for (Peer* p : r.slots) {
      if (!p || !p->enet) continue;
      state::Writer w{out, sizeof out};
      w.Byte(state::kFromServer);
      int nAcks = std::min(p->acks, 255);
      w.Byte(uint8_t(nAcks));
      for (int i = 0; i < nAcks; ++i) w.Varint(uint64_t(p->ack[i].view)), w.U16(p->ack[i].seq);
      p->acks = 0;
      size_t countAt = w.n;
      w.Byte(0);
      int count = 0;
      for (auto& o : r.objects) {
        if (!o.dirty || o.info.owner == p->number) continue;
        const state::Frame* cur = o.recv.Find(o.lastSeq);
        if (!cur) continue;
        const Encoded& e = EntryFor(o, *cur, o.hops[size_t(p->slot)]);
        if (e.n == 0) continue;
        if (w.n + e.n > w.cap || count == 255) {
          out[countAt] = uint8_t(count);
          SendDatagram(*p, w.n);
          w.n = 0;
          w.Byte(state::kFromServer), w.Byte(0);
          countAt = w.n;
          w.Byte(0);
          count = 0;
        }
        std::memcpy(out + w.n, e.bytes, e.n);
        w.n += e.n;
        ++count;
        ++stats.statesOut;
      }
      out[countAt] = uint8_t(count);
      if (count || nAcks) SendDatagram(*p, w.n);
    }
    for (auto& o : r.objects) o.dirty = false, o.encodings = 0;
    r.dirty = false;
  }

  // ---- peers ----
  void OnConnect(ENetPeer* e) {
    Peer& p = *peers.emplace_back(std::make_unique<Peer>());
    p.index = peers.size() - 1;
    p.enet = e;
    p.listener = size_t(std::find(hosts.begin(), hosts.end(), e->host) - hosts.begin());
    p.name = "peer";
    e->data = &p;
    enet_peer_timeout(e, 0, uint32_t(cfg.peerTimeoutMs), uint32_t(cfg.peerTimeoutMs));
    TuneStatePeer(e);
    ++stats.peers;
  }
  void OnDisconnect(ENetPeer* e) {
    auto* p = static_cast<Peer*>(e->data);
    if (!p) return;
    e->data = nullptr;
    p->enet = nullptr;
    std::erase_if(waiting, [&](auto& w) { return w.second == p && (pendingRequests.erase(w.first), true); });
    Leave(*p, !p->dropping);
    // Swapped with the last, so that thousands leaving at once stay cheap.
    size_t i = p->index;
    std::swap(peers[i], peers.back());
    peers[i]->index = i;
    peers.pop_back();
    --stats.peers;
  }

  void Handle(ENetEvent& ev) {
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT:
        OnConnect(ev.peer);
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        OnDisconnect(ev.peer);
        break;
      case ENET_EVENT_TYPE_RECEIVE: {
        auto* p = static_cast<Peer*>(ev.peer->data);
        if (p && !p->dropping) {
          if (ev.channelID == wire::kControlChannel)
            OnControl(*p, std::string_view(reinterpret_cast<const char*>(ev.packet->data), ev.packet->dataLength));
          else
            OnState(*p, ev.packet->data, ev.packet->dataLength);
        }
        enet_packet_destroy(ev.packet);
        break;
      }
      default:
        break;
    }
  }
};

RoomsServer::RoomsServer(RoomsServerConfig config) : impl_(std::make_unique<Impl>()) { impl_->cfg = std::move(config); }
RoomsServer::~RoomsServer() = default;

bool RoomsServer::Start(std::string* error) {
  EnsureEnet();
  auto& c = impl_->cfg;
  for (int i = 0; i < std::max(1, c.listeners); ++i) {
    ENetAddress a{};
    if (enet_address_set_host_ip(&a, c.address.c_str()) != 0 && enet_address_set_host(&a, c.address.c_str()) != 0) {
      if (error) *error = "cannot read the address '" + c.address + "'";
      return false;
    }
    a.port = c.port == 0 ? 0 : uint16_t(c.port + i);
    if (i > 0 && c.port == 0) a.port = uint16_t(port() + i);
    ENetHost* h = enet_host_create(&a, size_t(std::clamp(c.peerLimit, 1, 4095)), wire::kChannels, 0, 0);
    if (!h) {
      if (error) *error = "cannot listen on " + c.address + ":" + std::to_string(a.port);
      return false;
    }
    h->maximumPacketSize = wire::kMaxControl;
    h->maximumWaitingData = 64 * 1024;
    h->duplicatePeers = 4095;
    // Room for a burst of a few thousand datagrams while a pass runs.
    enet_socket_set_option(h->socket, ENET_SOCKOPT_RCVBUF, 4 * 1024 * 1024);
    enet_socket_set_option(h->socket, ENET_SOCKOPT_SNDBUF, 4 * 1024 * 1024);
    impl_->hosts.push_back(h);
    impl_->hostServiced.push_back(0);
    impl_->enetQueued.push_back(false);
    if (c.statePort < 0) continue;
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = a.host;
    sa.sin_port = htons(c.statePort == 0 ? 0 : uint16_t(c.statePort + i));
    int buf = 4 * 1024 * 1024;
    if (fd >= 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buf, sizeof buf), setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buf, sizeof buf);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
      if (fd >= 0) close(fd);
      if (error) *error = "cannot open the state port " + std::to_string(ntohs(sa.sin_port)) + " on " + c.address;
      return false;
    }
    impl_->stateFds.push_back(fd);
    auto& batch = impl_->sends.emplace_back(std::make_unique<SendBatch>());
    // Relays leave from the connection's own port: a client takes states only from there.
    batch->fd = int(h->socket);
  }
  engine::Log::Info("roomsd: listening on " + c.address + ":" + std::to_string(port()) +
                    (impl_->hosts.size() > 1 ? " and the next " + std::to_string(impl_->hosts.size() - 1) + " ports" : "") +
                    (impl_->stateFds.empty() ? "" : ", states on " + std::to_string(impl_->StatePort(0)) +
                                                     (impl_->stateFds.size() > 1 ? " and the next ports" : "")));
  return true;
}

uint16_t RoomsServer::port() const {
  if (impl_->hosts.empty()) return 0;
  ENetAddress a{};
  enet_socket_get_address(impl_->hosts[0]->socket, &a);
  return a.port;
}

const RoomsServerStats& RoomsServer::stats() const { return impl_->stats; }

void RoomsServer::SetListener(Listener* listener) {
  impl_->listener = listener;
  if (listener && impl_->wakeFd < 0) impl_->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

void RoomsServer::Answer(uint64_t ticket, Verdict verdict) {
  {
    std::lock_guard lock(impl_->answersMutex);
    impl_->answers.emplace_back(ticket, std::move(verdict));
  }
  uint64_t one = 1;
  if (impl_->wakeFd >= 0) {
    [[maybe_unused]] ssize_t put = write(impl_->wakeFd, &one, sizeof one);
  }
}

void RoomsServer::Poll(int waitMs) {
  auto& m = *impl_;
  // Wait for traffic on any socket, then let a pass's worth gather: states of one pass go out in
  // one datagram a receiver, so passes are paced at most one every kPassMs (2 ms leaves most of
  // a 5 ms latency budget to the network). Raw states are read and relayed every pass; ENet's
  // hosts, each service or flush of which walks all of their peers, only every kEnetServiceMs
  // while they have traffic (or every kIdleServiceMs, for resends and time-outs), and flushed
  // only when something of the pass waits in them.
  std::vector<pollfd>& fds = m.pollFds;
  const size_t listeners = m.hosts.size();
  fds.resize(listeners + m.stateFds.size());
  for (size_t i = 0; i < listeners; ++i) fds[i] = {int(m.hosts[i]->socket), POLLIN, 0};
  for (size_t i = 0; i < m.stateFds.size(); ++i) fds[listeners + i] = {m.stateFds[i], POLLIN, 0};
  size_t wakeAt = SIZE_MAX, listenerAt = SIZE_MAX;
  if (m.wakeFd >= 0) wakeAt = fds.size(), fds.push_back({m.wakeFd, POLLIN, 0});  // the listener's answers
  short listenerEvents = 0;
  int listenerFd = m.listener ? m.listener->PollFd(&listenerEvents) : -1;
  if (listenerFd >= 0) listenerAt = fds.size(), fds.push_back({listenerFd, listenerEvents, 0});
  poll(fds.data(), fds.size(), std::max(0, waitMs));
  bool answered = false;
  if (wakeAt < fds.size() && fds[wakeAt].revents) {
    uint64_t n;
    [[maybe_unused]] ssize_t got = read(m.wakeFd, &n, sizeof n);
    answered = true;
  }
  short listenerSaw = listenerAt < fds.size() ? fds[listenerAt].revents : 0;
  answered = answered || listenerSaw;
  if (m.listener) m.listener->Polled(listenerSaw);
  double since = NowMs() - m.lastPass;
  // Only states gather: control messages and the listener's answers are handled at once, so a
  // join waits for nothing.
  bool states = false;
  for (size_t i = 0; i < m.stateFds.size(); ++i) states = states || fds[listeners + i].revents;
  if (since < kPassMs && states && !answered)
    std::this_thread::sleep_for(std::chrono::microseconds(int((kPassMs - since) * 1000)));
  const double now = NowMs();
  m.lastPass = now;
  for (size_t i = 0; i < m.stateFds.size(); ++i) m.ReadStates(i);
  ENetEvent ev;
  for (size_t i = 0; i < listeners; ++i) {
    ENetHost* h = m.hosts[i];
    const double idle = now - m.hostServiced[i];
    if (idle < std::min(kEnetServiceMs, double(h->connectedPeers) / kPeersPerMs)) continue;
    pollfd one{int(h->socket), POLLIN, 0};
    bool ready = poll(&one, 1, 0) > 0;
    if (!ready && idle < kIdleServiceMs) continue;
    m.hostServiced[i] = now;
    for (int round = 0; round < 16; ++round) {
      int got = enet_host_service(h, &ev, 0);
      if (got <= 0) break;
      do m.Handle(ev);
      while (enet_host_check_events(h, &ev) > 0);
      // One service reads up to 256 datagrams: another round only while more are waiting.
      if (poll(&one, 1, 0) <= 0) break;
    }
  }
  if (m.listener) m.ApplyAnswers();
  for (Room* r : m.dirtyRooms) m.Relay(*r);
  m.dirtyRooms.clear();
  for (auto& b : m.sends)
    if (b->n) m.FlushStates(*b);
  if (++m.stats.passes % 64 == 0) m.Expire();
  for (size_t i = 0; i < listeners; ++i)
    if (m.enetQueued[i]) enet_host_flush(m.hosts[i]), m.enetQueued[i] = false;
}

void RoomsServer::Run(const std::atomic<bool>& stop) {
  while (!stop.load()) Poll(5);
  Shutdown();
}

void RoomsServer::Shutdown() {
  auto& m = *impl_;
  for (auto& p : m.peers)
    if (p->enet) enet_peer_disconnect(p->enet, 0);
  auto until = Clock::now() + std::chrono::milliseconds(500);
  ENetEvent ev;
  while (!m.peers.empty() && Clock::now() < until)
    for (ENetHost* h : m.hosts)
      while (enet_host_service(h, &ev, 10) > 0) m.Handle(ev);
  for (auto& p : m.peers)
    if (p->enet) enet_peer_reset(p->enet), p->enet->data = nullptr, p->enet = nullptr;
  m.peers.clear();
  engine::Log::Info("roomsd: stopped");
}

}  // namespace platform
