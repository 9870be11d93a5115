#pragma once
// The city's decision, each time it starts, between playing alone and playing in an online room,
// and the way into a room: connect with the game version, the default lobby, a random room of
// the city or a new one, the player's name, then the spawner's Spawn. Any failure or a time-out
// on the way falls back to playing alone, so a player is never left without a car.
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/Value.h"

namespace game {

class OnlineRoomManager : public engine::Component {
 public:
  static constexpr const char* kGameVersion = "DRIVE V3.1";
  static constexpr int kLevelIndex = 4;

  engine::Ref<engine::Object> startButton;
  engine::Ref<engine::Object> chat;
  engine::Ref<engine::Object> playerName;
  float onlineTimeout = 15;  // seconds from the start decision to the joined room

  void OnStart() override;
  // Leaving the city leaves its room (the connection stays), so a car made in the next scene is
  // no car of the city's players.
  void OnDestroy() override;
  engine::Sequence checkInternetConnection(std::function<void(bool)> action);
  // The alone path a frame after start, once every component of the scene has read its start.
  engine::Sequence PlayAlone();
  void StartDecision(bool isConnected);
  void ConnectToServer();
  void OnConnectedToMaster();
  void OnJoinedLobby();
  void OnJoinRandomFailed();
  void OnJoinedRoom();
  static std::map<std::string, engine::Value> CreateRoomProperties();
  static std::vector<std::string> CreateRoomPropertiesForLobby();
  void SetPlayerName(std::string name);

  bool spawned() const { return spawned_; }
  static void Describe(engine::Fields<OnlineRoomManager>& f);

 private:
  void GoAlone();
  void FallBack(const std::string& why);
  void OnlineTimedOut();
  void CallSpawn();
  bool spawned_ = false;
  bool online_ = false;  // on the way into a room
};

}  // namespace game
