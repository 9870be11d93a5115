#pragma once
// The rooms client: the current engine's one connection to the rooms server (apps/roomsd). It
// connects with the game version, enters the default lobby, joins a random room or creates one,
// sets the player's name, follows a random join to the node of a cluster that holds the room
// (wire::Redirect), makes networked copies of templates, carries remote calls and the
// state stream of network objects, and reports what happens as events. The network is drained
// at the end of every frame, so every event and callback runs on the main thread.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "platform/online/NetworkObject.h"
#include "platform/online/StateCodec.h"
#include "platform/online/Wire.h"

namespace engine {
class Engine;
class Object;
}  // namespace engine

namespace platform {

enum class ClientState { Disconnected, Connecting, ConnectedToMaster, JoiningLobby, InLobby, Joining, InRoom, Leaving };
const char* StateName(ClientState s);

// Where the client connects: assets/online/server.json, replaced by `drive --server`.
struct OnlineSettings {
  std::string host = "127.0.0.1";
  uint16_t port = 5055;
  std::string gameVersionOverride;  // when set, sent instead of the game's own version
  std::string nameOverride;         // when set, the player's name whatever the game sets
  bool serverGiven = false;         // the server was named for this run (`drive --server`)
  double connectTimeoutSeconds = 10;
  int sendRate = 20;  // state packets a second
  // Reads a settings file; false with *error for one that is not valid.
  bool LoadFile(const std::string& path, std::string* error);
  // "HOST:PORT"; false with *error for a malformed one.
  bool SetServer(const std::string& hostPort, std::string* error);
};

class RoomsClient {
 public:
  explicit RoomsClient(engine::Engine& e);
  ~RoomsClient();
  static RoomsClient& Get();  // the current engine's

  OnlineSettings settings;

  // ---- connection ----
  bool offlineMode() const { return offline_; }
  void SetOfflineMode(bool on) { offline_ = on; }
  ClientState state() const { return state_; }
  bool connected() const;  // a live connection to the server, in a lobby or room or neither
  bool inLobby() const { return state_ == ClientState::InLobby; }
  bool inRoom() const { return state_ == ClientState::InRoom; }
  // Starts connecting to the server of the settings; false when it cannot start.
  bool ConnectUsingSettings(const std::string& gameVersion);
  // Closes the connection; with offline mode on, turns it off as well.
  void Disconnect();

  // ---- lobby and rooms ----
  bool JoinLobby();
  bool JoinRandomRoom(const wire::Properties& filter, int expectedMaxPlayers);
  bool CreateRoom(const std::string& name, const wire::RoomOptions& options);
  bool LeaveRoom();
  const std::vector<wire::RoomInfo>& roomList() const { return roomList_; }
  const std::string& roomName() const { return room_; }
  int roomMaxPlayers() const { return maxPlayers_; }
  const wire::Properties& roomProperties() const { return roomProps_; }
  int localPlayerNumber() const { return self_; }
  // Players of the room by number, the local one included.
  const std::map<int, std::string>& players() const { return players_; }
  std::string PlayerName(int number) const;

  void SetNickName(const std::string& name);
  const std::string& nickName() const { return nick_; }

  // ---- objects ----
  // A copy of the template: networked (owned by the local player, seen by the room) in a room,
  // a plain local copy otherwise. Null when there is no such template.
  engine::Object* Instantiate(const std::string& path, const engine::Vec3& position, const engine::Quat& rotation);
  NetworkObject* FindView(int view) const;

  // ---- events (main thread) ----
  engine::Event<> ConnectedToMaster;
  engine::Event<> JoinedLobby;
  engine::Event<std::string> JoinRandomFailed;
  engine::Event<std::string> CreateRoomFailed;
  engine::Event<> JoinedRoom;
  engine::Event<> LeftRoom;
  engine::Event<int> PlayerEnteredRoom;
  engine::Event<int> PlayerLeftRoom;  // the player's number
  engine::Event<std::string> Disconnected;  // why

  // What the client counted: sent and received state packets and bytes, refused messages.
  struct Counters {
    uint64_t statesSent = 0, stateBytesSent = 0, statesReceived = 0, refused = 0;
  };
  const Counters& counters() const { return counters_; }

  // Drains the network and sends what is due; the engine calls it at every frame's end.
  void Pump();

  // Internal, for NetworkObject.
  void SendRpc(NetworkObject& from, const std::string& method, RpcTarget target, const engine::Value::List& data);
  void Forget(NetworkObject& o);

 private:
  struct Impl;
  void Send(const wire::ClientMessage& m);
  void OnMessage(const wire::ServerMessage& m);
  void OnStates(const uint8_t* data, size_t len);
  void SendStates();
  void DropRoom();
  void Close(const std::string& why);
  bool Open(const std::string& host, uint16_t port);
  void FollowRedirect(const wire::Redirect& r);
  engine::Object* Make(const wire::ObjectInfo& info, bool mine);

  engine::Engine& engine_;
  std::unique_ptr<Impl> impl_;
  bool offline_ = false;
  ClientState state_ = ClientState::Disconnected;
  std::string nick_;
  std::string room_;
  int maxPlayers_ = 0;
  wire::Properties roomProps_;
  int self_ = 0;
  std::map<int, std::string> players_;
  std::vector<wire::RoomInfo> roomList_;
  Counters counters_;
};

}  // namespace platform
