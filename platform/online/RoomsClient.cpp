/*
 * Runs one client's connection to a rooms server over ENet, driven by Pump at the end of a frame.
 * Calls such as JoinRandomRoom move state_ and queue a reliable message; the answers come back
 * through Pump to OnMessage, which updates the room data and raises the events. Object states
 * travel apart from these messages: SendStates encodes the local player's views against frames the
 * server has acknowledged, and OnStates decodes other players' views and notes acks for the next
 * send. Both directions share the view table in Impl. A redirect replaces the ENet host in the
 * middle of a join, while the state stays Joining.
 */
#include "platform/online/RoomsClient.h"

#include <enet/enet.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>

#include "engine/core/Engine.h"
#include <nlohmann/json.hpp>

#include "engine/core/JsonValue.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneFile.h"
#include "platform/online/PeerTuning.h"
#include "platform/online/StatePath.h"

namespace platform {

namespace {
// Width of one player's range of view ids: player 3 hands out 3001 to 3999, so clients number
// their own objects without asking the server.
constexpr int kViewBlock = 1000;
}

const char* StateName(ClientState s) {
  switch (s) {
    case ClientState::Disconnected:
      return "disconnected";
    case ClientState::Connecting:
      return "connecting";
    case ClientState::ConnectedToMaster:
      return "connected";
    case ClientState::JoiningLobby:
      return "joining lobby";
    case ClientState::InLobby:
      return "lobby";
    case ClientState::Joining:
      return "joining room";
    case ClientState::InRoom:
      return "room";
    case ClientState::Leaving:
      return "leaving room";
  }
  return "?";
}

// Splits at the last colon and changes nothing unless the whole text is valid. "myhost:7000" gives
// host "myhost" and port 7000; "myhost", ":7000", "myhost:70000" and "myhost:70x" are refused.
bool OnlineSettings::SetServer(const std::string& hostPort, std::string* error) {
  auto colon = hostPort.rfind(':');
  std::string h = colon == std::string::npos ? "" : hostPort.substr(0, colon);
  std::string p = colon == std::string::npos ? "" : hostPort.substr(colon + 1);
  char* end = nullptr;
  long n = p.empty() ? -1 : std::strtol(p.c_str(), &end, 10);
  // The order of the tests matters: end is still null when the port text is empty, and p.empty()
  // stops the chain before *end is read.
  if (h.empty() || h.size() > 253 || p.empty() || *end != '\0' || n < 1 || n > 65535) {
    if (error) *error = "a server is HOST:PORT with a port from 1 to 65535, got '" + hostPort + "'";
    return false;
  }
  host = h, port = uint16_t(n);
  serverGiven = true;
  return true;
}

bool OnlineSettings::LoadFile(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  try {
    auto j = engine::ParseJson(ss.str());
    if (!j.is_object()) throw std::runtime_error("not an object");
    // Values are read into a copy that is assigned back only after the last check, so a file with
    // one bad entry changes no setting. Keys the file leaves out keep their present values.
    OnlineSettings s = *this;
    if (j.contains("host")) s.host = j.at("host").get<std::string>();
    if (j.contains("port")) {
      int p = j.at("port").get<int>();
      if (p < 1 || p > 65535) throw std::runtime_error("port out of range");
      s.port = uint16_t(p);
    }
    if (j.contains("connectTimeoutSeconds")) {
      double t = j.at("connectTimeoutSeconds").get<double>();
      // Written as a negated range so that a NaN, which fails every comparison, is refused too.
      if (!(t > 0 && t <= 600)) throw std::runtime_error("connectTimeoutSeconds must be from 0 to 600");
      s.connectTimeoutSeconds = t;
    }
    if (j.contains("sendRate")) {
      int r = j.at("sendRate").get<int>();
      if (r < 1 || r > 60) throw std::runtime_error("sendRate must be from 1 to 60");
      s.sendRate = r;
    }
    *this = s;
    return true;
  } catch (const std::exception& e) {
    if (error) *error = path + ": " + e.what();
    return false;
  }
}

// The connection and the per-view state history. The ENet objects are owned here and released by
// Close, which the destructor also calls.
struct RoomsClient::Impl {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  uint16_t statePort = 0;  // the server's, from its welcome; 0: states on the connection
  std::string version;
  // The connect time-out counts the time the client was listening: a gap between two pumps
  // counts up to a quarter second, so a long frame (a city being built) is no time the server
  // had to answer in.
  double connectWaited = 0;
  // Clock reading of the previous pump. It is set again whenever a connection attempt starts, so
  // that time from before the attempt is not counted.
  double lastPump = 0;
  // One networked object of the room, keyed by view id. The seq and ack fields serve sending and
  // are used when mine is true; the lastRecv fields serve receiving and are used when it is false.
  struct View {
    engine::Ref<NetworkObject> obj;
    bool mine = false;
    state::Ring ring;  // sent (mine) or received (others')
    // Number of the last state sent. It is 16 bits wide and wraps, so ages are taken by uint16_t
    // subtraction and order by state::Newer.
    uint16_t seq = 0;
    // Newest sent state the server has confirmed, meaningful only with hasAck. It is the base the
    // next state is encoded against.
    uint16_t acked = 0;
    bool hasAck = false;
    uint16_t lastRecv = 0;
    bool hasRecv = false;
  };
  std::map<int, View> views;
  struct Ack {
    int32_t view;
    uint16_t seq;
  };
  // States received since the last SendStates. A view can appear several times; SendStates reduces
  // it to its newest entry.
  std::vector<Ack> acks;
  // Far in the past, so the first pump in a room sends at once.
  double lastSend = -1e9;
  uint8_t buf[state::kDatagram];
  // Working frame shared by SendStates and OnStates. Its contents last only until the next view is
  // encoded or decoded, and what must be kept is put in a ring.
  state::Frame scratch;
  // Next offset to try in the player's id block, from 1 to 999. It runs on from one room to the
  // next.
  int nextLocal = 1;
  // A random join another node of the cluster answers: the client moves there, then joins
  // the room with its reservation (or, with none, makes the room there).
  struct Redirect {
    bool active = false;
    std::string room, token;
    int hops = 0;  // since the last request of the game's own
  } redirect;

  ~Impl() { Close(); }
  // The peer lives in memory owned by the host, so it is reset first. A reset tells the server
  // nothing: callers that want to say goodbye call enet_peer_disconnect_now before this. Calling
  // it twice does no harm, as both pointers are cleared.
  void Close() {
    if (peer) enet_peer_reset(peer), peer = nullptr;
    if (host) enet_host_destroy(host), host = nullptr;
  }
};

RoomsClient::RoomsClient(engine::Engine& e) : engine_(e), impl_(std::make_unique<Impl>()) {
  static std::once_flag once;
  // ENet's initialisation is global to the process, so it runs once however many clients are made.
  std::call_once(once, [] { enet_initialize(); });
  std::string error;
  std::string path = engine::Resources::AssetDir() + "/online/server.json";
  // The file is optional: a missing one is passed over silently, and one that fails to load is
  // logged and leaves the settings as they were.
  if (std::ifstream(path) && !settings.LoadFile(path, &error)) engine::Log::Error("Online settings: " + error);
  e.OnFrameEnd([this] { Pump(); });
}

RoomsClient::~RoomsClient() {
  if (impl_->peer) enet_peer_disconnect_now(impl_->peer, 0);
}

RoomsClient& RoomsClient::Get() { return engine::Engine::Get().Service<RoomsClient>(); }

bool RoomsClient::connected() const {
  return state_ != ClientState::Disconnected && state_ != ClientState::Connecting;
}

// True means only that the attempt has begun. The outcome comes later from Pump, as
// ConnectedToMaster or Disconnected. An existing connection is dropped first, and that raises its
// own Disconnected event.
bool RoomsClient::ConnectUsingSettings(const std::string& gameVersion) {
  if (offline_) {
    engine::Log::Error("Connect refused: the rooms client is in offline mode");
    return false;
  }
  if (state_ != ClientState::Disconnected) Disconnect();
  auto& m = *impl_;
  m.redirect = {};
  if (!Open(settings.host, settings.port)) return false;
  m.version = settings.gameVersionOverride.empty() ? gameVersion : settings.gameVersionOverride;
  // The override fills in only a missing name here; a name already set through SetNickName has had
  // the override applied.
  if (nick_.empty() && !settings.nameOverride.empty()) nick_ = settings.nameOverride.substr(0, wire::kMaxName);
  m.connectWaited = 0;
  m.lastPump = engine_.clock().realTime;
  state_ = ClientState::Connecting;
  engine::Log::Info("Online: connecting to " + settings.host + ":" + std::to_string(settings.port) + " as version '" +
                    m.version + "'");
  return true;
}

// Makes a fresh ENet host with a single outgoing peer and starts the handshake. It leaves state_
// to the caller, since a first connection and a redirect need different states. On failure nothing
// stays open.
bool RoomsClient::Open(const std::string& host, uint16_t port) {
  auto& m = *impl_;
  // A null address makes this a client host that accepts no incoming connections; the two zeros
  // leave bandwidth unlimited.
  m.host = enet_host_create(nullptr, 1, wire::kChannels, 0, 0);
  if (!m.host) {
    engine::Log::Error("Online: cannot open a socket");
    return false;
  }
  m.host->maximumPacketSize = 64 * 1024;
  statepath::InterceptStates(m.host);
  // The port belongs to the previous server, so it is forgotten until the new one sends its
  // welcome.
  m.statePort = 0;
  ENetAddress a{};
  // The lookup is synchronous: a slow name server holds up the calling thread here.
  if (enet_address_set_host(&a, host.c_str()) != 0) {
    engine::Log::Error("Online: cannot resolve '" + host + "'");
    m.Close();
    return false;
  }
  a.port = port;
  m.peer = enet_host_connect(m.host, &a, wire::kChannels, 0);
  if (!m.peer) {
    m.Close();
    return false;
  }
  return true;
}

// Moves the client to the node named in the answer without telling the game: state_ remains
// Joining, and no Disconnected or ConnectedToMaster event is raised. The rest of the join is
// carried on in OnMessage, when the new node sends its welcome and then its lobby answer.
void RoomsClient::FollowRedirect(const wire::Redirect& r) {
  auto& m = *impl_;
  OnlineSettings where;
  std::string error;
  // JoinRandomRoom sets hops to 0 and each move adds one, so three moves are followed and a fourth
  // is refused. This ends a join that nodes would otherwise pass around without limit.
  if (state_ != ClientState::Joining || m.redirect.hops >= 3 || !where.SetServer(r.address, &error)) {
    engine::Log::Error("Online: refused a redirect to '" + r.address + "'" + (error.empty() ? "" : ": " + error));
    // The state is set before the event is raised, because a handler may call CreateRoom at once
    // and that is accepted only in the lobby or just after connecting.
    state_ = ClientState::InLobby;
    JoinRandomFailed.Raise("no match found");
    return;
  }
  engine::Log::Info("Online: the room is on " + r.address + ", moving there");
  if (m.peer) enet_peer_disconnect_now(m.peer, 0), m.peer = nullptr;
  m.Close();
  // Stored after the old host is closed and before the new one opens, so the flag is already up
  // when the new welcome arrives. The hop count is carried over from the old value.
  m.redirect = {true, r.room, r.token, m.redirect.hops + 1};
  m.connectWaited = 0;
  m.lastPump = engine_.clock().realTime;
  if (!Open(where.host, where.port)) Close("cannot reach " + r.address);
}

// Also ends offline mode, even when there is no connection to close. The event is raised last,
// when the room is gone and the state is Disconnected, so a handler can connect again.
void RoomsClient::Disconnect() {
  offline_ = false;
  if (state_ == ClientState::Disconnected && !impl_->host) return;
  auto& m = *impl_;
  if (m.peer) {
    enet_peer_disconnect_now(m.peer, 0);
    m.peer = nullptr;
  }
  m.Close();
  bool was = state_ != ClientState::Disconnected;
  DropRoom();
  state_ = ClientState::Disconnected;
  if (was) Disconnected.Raise("disconnected by the client");
}

// Ends a connection that failed or that the server closed; Disconnect is the counterpart for the
// game's own wish. No farewell is sent to the server.
void RoomsClient::Close(const std::string& why) {
  // After a disconnect event ENet has already reset the peer, and in the other cases destroying
  // the host resets it, so it needs no reset of its own.
  impl_->peer = nullptr;
  impl_->Close();
  DropRoom();
  state_ = ClientState::Disconnected;
  engine::Log::Info("Online: disconnected (" + why + ")");
  Disconnected.Raise(why);
}

// Queues a message on the reliable, ordered control channel; it leaves with the next service or
// flush of the host. Without a peer the message is dropped silently.
void RoomsClient::Send(const wire::ClientMessage& msg) {
  auto& m = *impl_;
  if (!m.peer) return;
  std::string bytes = wire::EncodeClient(msg);
  ENetPacket* pk = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
  // ENet takes over the packet when the send succeeds; after a failure it still belongs to the
  // caller and must be freed here.
  if (enet_peer_send(m.peer, wire::kControlChannel, pk) != 0) enet_packet_destroy(pk);
}

bool RoomsClient::JoinLobby() {
  if (state_ != ClientState::ConnectedToMaster) return false;
  state_ = ClientState::JoiningLobby;
  Send(wire::JoinLobby{});
  return true;
}

bool RoomsClient::JoinRandomRoom(const wire::Properties& filter, int expectedMaxPlayers) {
  if (state_ != ClientState::InLobby && state_ != ClientState::ConnectedToMaster) return false;
  state_ = ClientState::Joining;
  // A new request from the game gets the full allowance of redirects again.
  impl_->redirect.hops = 0;
  Send(wire::JoinRandom{filter, expectedMaxPlayers});
  return true;
}

bool RoomsClient::CreateRoom(const std::string& name, const wire::RoomOptions& options) {
  if (state_ != ClientState::InLobby && state_ != ClientState::ConnectedToMaster) return false;
  std::string error;
  // Checked before the state changes, so a refused call leaves the client able to try again. A
  // name that is too long skips the property check and leaves error empty, which the log line
  // below relies on.
  if (name.size() > wire::kMaxRoomName || !wire::ValidProperties(options.custom, &error)) {
    engine::Log::Error("CreateRoom refused: " + (error.empty() ? "the name is too long" : error));
    return false;
  }
  state_ = ClientState::Joining;
  Send(wire::CreateRoom{name, options});
  return true;
}

bool RoomsClient::LeaveRoom() {
  if (state_ != ClientState::InRoom) return false;
  state_ = ClientState::Leaving;
  Send(wire::LeaveRoom{});
  // The room is emptied at once, without waiting for the server. Until LeftRoom arrives the state
  // is Leaving, and the handlers that test inRoom() ignore room messages still on their way.
  DropRoom();
  return true;
}

std::string RoomsClient::PlayerName(int number) const {
  auto it = players_.find(number);
  return it == players_.end() ? "" : it->second;
}

void RoomsClient::SetNickName(const std::string& name) {
  // A name override in the settings wins over the caller's name, and the result is cut to the
  // length the protocol allows.
  nick_ = (settings.nameOverride.empty() ? name : settings.nameOverride).substr(0, wire::kMaxName);
  if (connected()) Send(wire::SetName{nick_});
  if (inRoom()) players_[self_] = nick_;
}

// Null for an unknown id and also for a view whose object has since been destroyed, so callers
// need a single test.
NetworkObject* RoomsClient::FindView(int view) const {
  auto it = impl_->views.find(view);
  return it == impl_->views.end() ? nullptr : it->second.obj.Get();
}

// Builds an object from its template and enters it in the view table, for local and remote objects
// alike. Null means nothing was built. A template without a NetworkObject still yields its object,
// but no view.
engine::Object* RoomsClient::Make(const wire::ObjectInfo& info, bool mine) {
  auto t = engine::Resources::LoadTemplate(info.path);
  if (!t) {
    engine::Log::Error("Online: no template at '" + info.path + "' for view " + std::to_string(info.view));
    return nullptr;
  }
  // Built unwoken, so that every component's awake call sees the network identity.
  engine::Scene& scene = engine::ActiveScene();
  // Taken before anything is built, so that the wake-up below reaches exactly the objects created
  // from here on.
  uint64_t since = engine::NextCreationIndex(scene);
  scene.BeginAssembly();
  engine::Object* o = engine::Instantiate(t, info.position, info.rotation);
  NetworkObject* net = o ? o->GetComponent<NetworkObject>() : nullptr;
  if (net) net->SetIdentity(info.view, info.owner);
  scene.EndAssembly();
  if (o) engine::AwakeCreatedSince(scene, since);
  if (!o) return nullptr;
  if (!net) {
    engine::Log::Error("Online: the template '" + info.path + "' has no NetworkObject");
    return o;
  }
  auto& v = impl_->views[info.view];
  // Starts from an empty history, so sequence numbers and acks of an earlier object with this id
  // cannot be applied to the new one.
  v = Impl::View{};
  v.obj = net;
  v.mine = mine;
  return o;
}

// Outside a room this is a plain local instantiation. In a room the object is built here first and
// then announced, without waiting for the server.
engine::Object* RoomsClient::Instantiate(const std::string& path, const engine::Vec3& position, const engine::Quat& rotation) {
  if (!inRoom()) {
    auto t = engine::Resources::LoadTemplate(path);
    if (!t) {
      engine::Log::Error("There was no prefab at " + path + "!");
      return nullptr;
    }
    return engine::Instantiate(t, position, rotation);
  }
  auto& m = *impl_;
  int view = 0;
  for (int tries = 0; tries < kViewBlock - 1 && !view; ++tries) {
    int k = m.nextLocal;
    // Steps through 1 to 999 and back to 1: 998 gives 999, and 999 % 999 + 1 gives 1. Ids still in
    // use are skipped, and after 999 tries without a free one view stays 0 and the call fails.
    m.nextLocal = m.nextLocal % (kViewBlock - 1) + 1;
    if (!m.views.count(self_ * kViewBlock + k)) view = self_ * kViewBlock + k;
  }
  if (!view || path.size() > wire::kMaxPath) {
    engine::Log::Error("Online: cannot instantiate '" + path + "'");
    return nullptr;
  }
  wire::ObjectInfo info{view, self_, path, position, rotation};
  engine::Object* o = Make(info, true);
  // Announced only if Make registered a view: an object without a NetworkObject stays local to
  // this client.
  if (o && FindView(view)) Send(wire::Instantiate{info});
  return o;
}

void RoomsClient::Forget(NetworkObject& o) {
  auto it = impl_->views.find(o.viewID());
  // The pointer is compared as well as the id, so an object whose id has passed to another one
  // cannot remove the newer entry.
  if (it == impl_->views.end() || it->second.obj.Get() != &o) return;
  bool mine = it->second.mine;
  impl_->views.erase(it);
  // Only the owner's removal is reported to the server; dropping the copy of another player's
  // object concerns this client alone.
  if (mine && inRoom()) Send(wire::DestroyObject{o.viewID()});
}

void RoomsClient::SendRpc(NetworkObject& from, const std::string& method, RpcTarget target, const engine::Value::List& data) {
  if (!inRoom() || !from.networked()) {
    engine::Log::Info("RPC " + method + " not sent: not in a room");
    return;
  }
  wire::Rpc call;
  call.view = from.viewID();
  call.sender = self_;
  call.target = target;
  call.method = method;
  // The whole list is packed as a single argument: three values travel as one list of three. The
  // receiving side in OnMessage insists on exactly one argument for this reason.
  call.args = wire::PackArgs({engine::Value(data)});
  if (method.size() > wire::kMaxMethod || call.args.size() > wire::kMaxArgs) {
    engine::Log::Error("RPC " + method + " not sent: too long");
    return;
  }
  Send(call);
}

void RoomsClient::DropRoom() {
  // Others' copies go with the room; the local player's own become plain local objects.
  auto views = std::move(impl_->views);
  // The table is emptied before any object is touched, so a Forget call made while objects are
  // being destroyed finds no entry and sends nothing.
  impl_->views.clear();
  for (auto& [id, v] : views)
    if (NetworkObject* o = v.obj.Get()) {
      if (v.mine)
        o->Detach();
      else
        engine::Destroy(&o->object());
    }
  impl_->acks.clear();
  room_.clear();
  players_.clear();
  roomProps_.clear();
  self_ = 0;
  maxPlayers_ = 0;
}

// Applies one decoded control message. Stored data and state are updated before the matching event
// is raised, so handlers see the new situation and may issue the next request from inside the
// event.
void RoomsClient::OnMessage(const wire::ServerMessage& msg) {
  std::visit(
      [&](auto& x) {
        using T = std::decay_t<decltype(x)>;
        auto& redirect = impl_->redirect;
        if constexpr (std::is_same_v<T, wire::Welcome>) {
          // Taken on a redirect too, since the states must then go to the new node's port.
          impl_->statePort = x.statePort;
          if (redirect.active) return Send(wire::JoinLobby{});  // the same path on the new node
          state_ = ClientState::ConnectedToMaster;
          ConnectedToMaster.Raise();
        } else if constexpr (std::is_same_v<T, wire::JoinedLobby>) {
          if (redirect.active) {
            redirect.active = false;
            // The state is still Joining, so the JoinedRoom answer completes the join the game
            // first asked for.
            if (!redirect.token.empty()) return Send(wire::JoinReserved{redirect.room, redirect.token});
            state_ = ClientState::InLobby;
            return JoinRandomFailed.Raise("no match found");  // the room is made here
          }
          state_ = ClientState::InLobby;
          JoinedLobby.Raise();
        } else if constexpr (std::is_same_v<T, wire::Redirect>) {
          FollowRedirect(x);
        } else if constexpr (std::is_same_v<T, wire::RoomList>) {
          roomList_ = x.rooms;
        } else if constexpr (std::is_same_v<T, wire::Failed>) {
          if (x.what == wire::Request::JoinRandom || x.what == wire::Request::CreateRoom) {
            // Either failure puts the client in the lobby state, from which another join or create
            // is accepted.
            state_ = ClientState::InLobby;
            if (x.what == wire::Request::JoinRandom)
              JoinRandomFailed.Raise(x.reason);
            else
              CreateRoomFailed.Raise(x.reason);
          } else
            engine::Log::Error("Online: the server refused: " + x.reason);
        } else if constexpr (std::is_same_v<T, wire::JoinedRoom>) {
          state_ = ClientState::InRoom;
          room_ = x.room, self_ = x.self, maxPlayers_ = x.maxPlayers, roomProps_ = x.properties;
          players_.clear();
          for (auto& p : x.players) players_[p.number] = p.name;
          JoinedRoom.Raise();
        } else if constexpr (std::is_same_v<T, wire::PlayerEntered>) {
          if (!inRoom()) return;
          players_[x.player.number] = x.player.name;
          PlayerEnteredRoom.Raise(x.player.number);
        } else if constexpr (std::is_same_v<T, wire::PlayerLeft>) {
          if (!inRoom()) return;
          players_.erase(x.number);
          PlayerLeftRoom.Raise(x.number);
        } else if constexpr (std::is_same_v<T, wire::NameChanged>) {
          if (inRoom()) players_[x.player.number] = x.player.name;
        } else if constexpr (std::is_same_v<T, wire::Instantiated>) {
          if (!inRoom()) return;
          // A second object with a known id is refused; otherwise Make would overwrite the entry
          // and the first object would lose its view.
          if (impl_->views.count(x.object.view)) {
            engine::Log::Error("Online: view " + std::to_string(x.object.view) + " exists already");
            return;
          }
          Make(x.object, false);
        } else if constexpr (std::is_same_v<T, wire::Destroyed>) {
          auto it = impl_->views.find(x.view);
          if (it == impl_->views.end()) return;
          NetworkObject* o = it->second.obj.Get();
          // Erased before the object is destroyed, so its removal is not taken for a local one.
          impl_->views.erase(it);
          if (o) engine::Destroy(&o->object());
        } else if constexpr (std::is_same_v<T, wire::Rpc>) {
          NetworkObject* o = FindView(x.view);
          if (!o) {
            engine::Log::Error("RPC " + x.method + " for view " + std::to_string(x.view) + ", which is no object here");
            return;
          }
          std::string error;
          auto args = wire::UnpackArgs(x.args, &error);
          if (!args || args->size() != 1) {
            engine::Log::Error("RPC " + x.method + " refused: " + (args ? "not one parameter" : error));
            return;
          }
          if (!o->Deliver(x.method, (*args)[0]))
            engine::Log::Error("RPC " + x.method + " has no receiver on '" + o->object().name() + "'");
        } else if constexpr (std::is_same_v<T, wire::LeftRoom>) {
          // The client comes back to the connected state, not the lobby, so JoinLobby is accepted
          // again.
          if (state_ == ClientState::Leaving) state_ = ClientState::ConnectedToMaster;
          LeftRoom.Raise();
        }
      },
      msg);
}

// Decodes one datagram through three callbacks: the first takes the server's acks of our states,
// the second finds the base frame an entry was encoded against, and the third accepts a finished
// frame.
void RoomsClient::OnStates(const uint8_t* data, size_t len) {
  auto& m = *impl_;
  // Ids arrive as 64 bits; larger ones count as unknown, because narrowing them to int could hit
  // some other view.
  auto viewOf = [&](uint64_t view) { return view <= uint64_t(INT32_MAX) ? m.views.find(int(view)) : m.views.end(); };
  auto read = state::ReadDatagram(
      data, len, state::kFromServer, m.scratch,
      [&](uint64_t view, uint16_t seq) {
        auto it = viewOf(view);
        // An ack counts only for our own view, for a frame still in the ring, and if it is newer
        // than the last one. Datagrams can overtake each other, and an old ack must not move the
        // base back.
        if (it != m.views.end() && it->second.mine && it->second.ring.Find(seq) &&
            (!it->second.hasAck || state::Newer(seq, it->second.acked)))
          it->second.acked = seq, it->second.hasAck = true;
      },
      [&](const state::EntryHead& h) -> const state::Frame* {
        auto it = viewOf(h.view);
        // back is the distance to the base: seq 2 with back 4 means frame 65534, which the
        // uint16_t cast gives across the wrap.
        return it != m.views.end() && !it->second.mine ? it->second.ring.Find(uint16_t(h.seq - h.back)) : nullptr;
      },
      [&](const state::EntryHead& h, const state::Frame& f) {
        auto it = viewOf(h.view);
        if (it == m.views.end() || it->second.mine) return;
        Impl::View& v = it->second;
        // Late and repeated states are dropped: with 10 already applied, 9 and another 10 are
        // ignored and not acknowledged again.
        if (v.hasRecv && !state::Newer(h.seq, v.lastRecv)) return;
        // Stored before the ack is queued, because the ack invites the sender to use this very
        // frame as a base.
        v.ring.Put(h.seq, f);
        v.lastRecv = h.seq, v.hasRecv = true;
        m.acks.push_back({int32_t(h.view), h.seq});
        ++counters_.statesReceived;
        if (NetworkObject* o = v.obj.Get()) {
          StateStream stream(f);
          // The same Serialize call reads from the stream here and writes to it in SendStates.
          o->Serialize(stream);
        }
      });
  // Without its base the rest of a datagram cannot be read: lost on the way, not a fault.
  if (read == state::DatagramRead::Malformed) ++counters_.refused;
}

// Builds a single datagram: a kind byte, the ack count and acks, the state count, then the states.
// Whatever does not fit is left out of this round.
void RoomsClient::SendStates() {
  auto& m = *impl_;
  state::Writer w{m.buf, sizeof m.buf};
  w.Byte(state::kFromClient);
  // Acks of what arrived, the newest per view.
  std::vector<Impl::Ack> newest;
  for (auto& a : m.acks) {
    auto it = std::find_if(newest.begin(), newest.end(), [&](auto& n) { return n.view == a.view; });
    if (it == newest.end())
      newest.push_back(a);
    else if (state::Newer(a.seq, it->seq))
      it->seq = a.seq;
  }
  m.acks.clear();
  if (newest.size() > 64) newest.resize(64);
  w.Byte(uint8_t(newest.size()));
  for (auto& a : newest) w.Varint(uint64_t(a.view)), w.U16(a.seq);
  // The number of states is not known yet, so a zero holds its place and is overwritten after the
  // loop. The count is one byte, hence the limit of 255 below.
  size_t countAt = w.n;
  w.Byte(0);
  int count = 0;
  for (auto& [id, v] : m.views) {
    NetworkObject* o = v.obj.Get();
    if (!v.mine || !o || !o->isActiveAndEnabled() || count >= 255) continue;
    m.scratch.Clear();
    StateStream stream(m.scratch);
    o->Serialize(stream);
    if (m.scratch.slots == 0) continue;  // nothing observes it
    uint16_t seq = ++v.seq;
    const state::Frame* base = nullptr;
    uint8_t back = 0;
    // The base must still be in the ring and have the same shape as the new frame; otherwise base
    // stays null and back 0. With seq 2 and acked 65534 the distance is 4, correct across the
    // wrap.
    if (v.hasAck && uint16_t(seq - v.acked) < state::kRing)
      if (const state::Frame* b = v.ring.Find(v.acked); b && b->SameShape(m.scratch)) base = b, back = uint8_t(seq - v.acked);
    size_t mark = w.n;
    size_t before = w.n;
    w.Varint(uint64_t(id)), w.U16(seq), w.Byte(back);
    state::EncodeBody(w, m.scratch, base);
    if (w.overflow) {
      // The half-written entry is cut off and its number taken back, so the sequence has no gap.
      // The loop goes on, as a smaller state may still fit.
      w.n = mark, w.overflow = false;
      --v.seq;
      continue;
    }
    // Kept only once it is in the datagram: the ring must hold frames that were really written, as
    // acks are matched against it.
    v.ring.Put(seq, m.scratch);
    ++count;
    ++counters_.statesSent;
    counters_.stateBytesSent += w.n - before;
  }
  m.buf[countAt] = uint8_t(count);
  // Acks alone are worth a datagram, since without them the other side's base would grow old; with
  // neither acks nor states nothing is sent.
  if (!count && newest.empty()) return;
  statepath::Send(m.peer, m.statePort, m.buf, w.n);
}

// Handles the network for one frame: takes in what has arrived, checks the time-out, sends states
// when due and flushes. Events reach the game from inside this call.
void RoomsClient::Pump() {
  auto& m = *impl_;
  if (!m.host) return;
  ENetEvent ev;
  // The host is tested again on each turn, because a handler may disconnect or a redirect may
  // replace the host while a message is processed.
  while (m.host && enet_host_service(m.host, &ev, 0) > 0) {
    switch (ev.type) {
      case ENET_EVENT_TYPE_CONNECT:
        TuneStatePeer(m.peer);
        Send(wire::Hello{m.version, nick_});
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        Close(state_ == ClientState::Connecting ? "the server did not answer" : "the server closed the connection");
        // Close has destroyed the host, and a handler of its event may have opened another, so
        // this pump ends here.
        return;
      case ENET_EVENT_TYPE_RECEIVE: {
        if (ev.channelID == wire::kControlChannel) {
          std::string error;
          auto msg = wire::DecodeServer(std::string_view(reinterpret_cast<const char*>(ev.packet->data), ev.packet->dataLength), &error);
          // The decoded message is used from here on. The packet is freed before OnMessage, which
          // may destroy the host.
          enet_packet_destroy(ev.packet);
          if (!msg) {
            ++counters_.refused;
            engine::Log::Error("Online: refused a message from the server: " + error);
          } else
            OnMessage(*msg);
        } else {
          OnStates(ev.packet->data, ev.packet->dataLength);
          enet_packet_destroy(ev.packet);
        }
        break;
      }
      default:
        break;
    }
  }
  if (!m.host) return;
  double now = engine_.clock().realTime;
  // The lower bound keeps a clock that steps back from reducing the time waited.
  m.connectWaited += std::clamp(now - m.lastPump, 0.0, 0.25);
  m.lastPump = now;
  // During a redirect the state is Joining, so the flag is what brings the move under the
  // time-out, until the new node's lobby answer clears it.
  if ((state_ == ClientState::Connecting || m.redirect.active) && m.connectWaited > settings.connectTimeoutSeconds) {
    Close("no answer in " + std::to_string(int(settings.connectTimeoutSeconds)) + " s");
    return;
  }
  // At a sendRate of 20 a send is due after 0.0499 s. The small allowance keeps a frame that lands
  // a hair early from waiting for the next one, and the max avoids dividing by zero.
  if (inRoom() && now - m.lastSend >= 1.0 / std::max(1, settings.sendRate) - 1e-4) {
    m.lastSend = now;
    SendStates();
  }
  // Sends what was queued during this pump now, not at the next frame's service call.
  enet_host_flush(m.host);
}

}  // namespace platform
