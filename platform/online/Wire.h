#pragma once
// The rooms protocol's control messages and remote calls: what a client and the rooms server
// say to each other on the reliable channel, as msgpack arrays [operation, fields...]. Every
// decoder checks kinds and bounds and refuses with one error text; nothing here trusts a peer.
// The state stream travels apart, on the unreliable channel (platform/online/StateCodec.h).
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Value.h"

namespace platform::wire {

// Bounds on what a peer may send (bytes of text, entries of tables).
constexpr size_t kMaxVersion = 32;
constexpr size_t kMaxName = 32;
constexpr size_t kMaxRoomName = 64;
constexpr size_t kMaxProperties = 16;
constexpr size_t kMaxKey = 32;
constexpr size_t kMaxText = 128;  // a text property's value
constexpr size_t kMaxPath = 128;  // a template path
constexpr size_t kMaxMethod = 64;
constexpr size_t kMaxArgs = 1024;     // a remote call's packed arguments
constexpr size_t kMaxArgDepth = 4;
constexpr size_t kMaxControl = 4096;  // one control message
constexpr size_t kMaxRooms = 256;     // rooms in one lobby list
constexpr int kMaxRoomPlayers = 64;
constexpr size_t kMaxAddress = 260;  // a node's HOST:PORT
constexpr size_t kMaxToken = 64;     // a seat reservation

// ENet channels.
constexpr uint8_t kControlChannel = 0;  // reliable, ordered
constexpr uint8_t kStateChannel = 1;    // unreliable, sequenced
constexpr uint8_t kChannels = 2;

// A room property: a whole number, a number, a flag or a text.
using Properties = std::map<std::string, engine::Value>;

enum class Target : uint8_t { All = 0, Others = 1, AllBuffered = 2, OthersBuffered = 3 };
inline bool Buffered(Target t) { return t == Target::AllBuffered || t == Target::OthersBuffered; }

struct RoomOptions {
  bool visible = true;
  bool open = true;
  int maxPlayers = 0;  // 0: the server's limit
  Properties custom;
  std::vector<std::string> lobbyKeys;  // custom keys listed in the lobby and matched by random join
  int playerTtlMs = 0;                 // how long a dropped player's place and objects are kept
  int emptyRoomTtlMs = 0;              // how long a room with nobody in it is kept
  bool cleanupOnLeave = true;          // a leaving player's objects and buffered calls go with it
};

struct RoomInfo {
  std::string name;
  int players = 0;
  int maxPlayers = 0;
  bool open = true;
  Properties lobbyProperties;
};

struct PlayerInfo {
  int32_t number = 0;
  std::string name;
};

struct ObjectInfo {
  int32_t view = 0;
  int32_t owner = 0;  // a player number; set by the server
  std::string path;   // the template it is a copy of
  engine::Vec3 position{0.0f};
  engine::Quat rotation{1, 0, 0, 0};
};

// ---- client to server ----
struct Hello {
  std::string version;
  std::string name;
};
struct SetName {
  std::string name;
};
struct JoinLobby {};
struct JoinRandom {
  Properties filter;
  int expectedMaxPlayers = 0;  // 0: any
};
struct CreateRoom {
  std::string name;  // empty: the server names it
  RoomOptions options;
};
struct LeaveRoom {};
struct Instantiate {
  ObjectInfo object;
};
struct DestroyObject {
  int32_t view = 0;
};
// Both ways: the server fills the sender.
struct Rpc {
  int32_t view = 0;
  int32_t sender = 0;
  Target target = Target::All;
  std::string method;
  std::string args;  // a packed msgpack array (PackArgs)
};
// Joins a room of this node with the seat another node's random join reserved (see Redirect).
struct JoinReserved {
  std::string room;
  std::string token;
};
using ClientMessage =
    std::variant<Hello, SetName, JoinLobby, JoinRandom, CreateRoom, LeaveRoom, Instantiate, DestroyObject, Rpc, JoinReserved>;

// ---- server to client ----
struct Welcome {
  // The server's port for raw state datagrams beside the connection (platform/online/StatePath.h);
  // 0: states go on the connection's state channel.
  uint16_t statePort = 0;
};
struct JoinedLobby {};
struct RoomList {
  std::vector<RoomInfo> rooms;
};
enum class Request : uint8_t { JoinRandom = 1, CreateRoom = 2, Instantiate = 3, Rpc = 4 };
struct Failed {
  Request what = Request::JoinRandom;
  std::string reason;
};
struct JoinedRoom {
  std::string room;
  int32_t self = 0;
  int maxPlayers = 0;
  Properties properties;
  std::vector<PlayerInfo> players;  // everyone, self included
};
struct PlayerEntered {
  PlayerInfo player;
};
struct PlayerLeft {
  int32_t number = 0;
};
struct NameChanged {
  PlayerInfo player;
};
struct Instantiated {
  ObjectInfo object;
};
struct Destroyed {
  int32_t view = 0;
};
struct LeftRoom {};
// The answer to a random join when the room is held by another node of the cluster: go to
// address ("HOST:PORT") and join room there with token, a seat reserved for a few seconds. An
// empty room and token: nothing matched, create the room on that node.
struct Redirect {
  std::string address;
  std::string room;
  std::string token;
};
using ServerMessage = std::variant<Welcome, JoinedLobby, RoomList, Failed, JoinedRoom, PlayerEntered, PlayerLeft, NameChanged,
                                   Instantiated, Destroyed, Rpc, LeftRoom, Redirect>;

std::string EncodeClient(const ClientMessage& m);
std::string EncodeServer(const ServerMessage& m);
// Nothing (with *error set) for bytes that are not a well-formed message within the bounds.
std::optional<ClientMessage> DecodeClient(std::string_view bytes, std::string* error);
std::optional<ServerMessage> DecodeServer(std::string_view bytes, std::string* error);

// A remote call's arguments: boxed values (flags, whole numbers, numbers as 32-bit floats, texts,
// and lists of them) as one msgpack array.
std::string PackArgs(const engine::Value::List& args);
std::optional<engine::Value::List> UnpackArgs(std::string_view bytes, std::string* error);

// A property is sendable when it is a flag, a number or a text within the bounds.
bool ValidProperties(const Properties& p, std::string* error);

}  // namespace platform::wire
