#include "game/net/OnlineRoomManager.h"

#include <random>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/RunRandom.h"
#include "engine/core/Scene.h"
#include "game/shell/ProfileStore.h"
#include "platform/online/RoomsClient.h"

namespace game {

namespace {
platform::RoomsClient& Client() { return platform::RoomsClient::Get(); }
void Hide(const engine::Ref<engine::Object>& o, bool shown = false) {
  if (o) o->SetActive(shown);
}
}  // namespace

void OnlineRoomManager::OnStart() {
  Hide(playerName), Hide(startButton), Hide(chat);
  engine::Ref<OnlineRoomManager> self(this);
  auto& c = Client();
  // The service reports on the main thread; each handler ends with this component.
  c.ConnectedToMaster.Subscribe(*this, [self] { self->OnConnectedToMaster(); });
  c.JoinedLobby.Subscribe(*this, [self] { self->OnJoinedLobby(); });
  c.JoinRandomFailed.Subscribe(*this, [self](std::string) { self->OnJoinRandomFailed(); });
  c.JoinedRoom.Subscribe(*this, [self] { self->OnJoinedRoom(); });
  c.CreateRoomFailed.Subscribe(*this, [self](std::string why) { self->FallBack("creating a room failed: " + why); });
  c.Disconnected.Subscribe(*this, [self](std::string why) {
    if (self->online_) self->FallBack("the connection closed: " + why);
  });
  // A player who cannot go online (the tutorial not done, or playing alone) gets the car at once:
  // the probe would only delay the same outcome, and nothing needs to leave the machine.
  if (!ProfileStore::Contains("tutorial_ended") || ProfileStore::ReadText("game_mode") != "multi") {
    StartSequence(PlayAlone());
    return;
  }
  StartSequence(checkInternetConnection([self](bool ok) { self->StartDecision(ok); }));
}

void OnlineRoomManager::OnDestroy() {
  engine::Engine* e = engine::Engine::TryGet();
  auto* c = e ? e->FindService<platform::RoomsClient>() : nullptr;
  if (c && c->inRoom()) c->LeaveRoom();
}

// The rooms server stands in for the reachability probe's web address: online play needs that
// server, so a machine with no internet but a rooms server on its network plays online. One
// attempt, bounded by the client's connect time-out.
engine::Sequence OnlineRoomManager::checkInternetConnection(std::function<void(bool)> action) {
  auto& c = Client();
  bool reached = false, done = false;
  c.SetOfflineMode(false);
  if (c.connected()) {
    reached = true;
  } else if (c.ConnectUsingSettings(kGameVersion)) {
    int sub = c.Disconnected.Subscribe(*this, [&done](std::string) { done = true; });
    int ok = c.ConnectedToMaster.Subscribe(*this, [&reached, &done] { reached = done = true; });
    // Only the probe's own subscriptions see these: the room path is not on yet.
    co_await engine::WaitUntil([&done] { return done; });
    c.Disconnected.Unsubscribe(sub);
    c.ConnectedToMaster.Unsubscribe(ok);
  }
  action(reached);
}

engine::Sequence OnlineRoomManager::PlayAlone() {
  co_await engine::NextFrame();
  StartDecision(false);
}

void OnlineRoomManager::StartDecision(bool isConnected) {
  if (isConnected && ProfileStore::Contains("tutorial_ended") && ProfileStore::ReadText("game_mode") == "multi") {
    Client().SetOfflineMode(false);
    ConnectToServer();
    return;
  }
  GoAlone();
}

void OnlineRoomManager::GoAlone() {
  online_ = false;
  CancelInvoke(&OnlineRoomManager::OnlineTimedOut);
  ProfileStore::WriteText("game_mode", "single");
  auto& c = Client();
  c.SetOfflineMode(true);
  c.Disconnect();  // with offline mode on, this also turns it off
  CallSpawn();
}

void OnlineRoomManager::FallBack(const std::string& why) {
  if (spawned_) return;
  engine::Log::Error("Online play failed (" + why + "): playing alone");
  GoAlone();
}

void OnlineRoomManager::OnlineTimedOut() {
  if (!spawned_ && online_) FallBack("no room after " + std::to_string(int(onlineTimeout)) + " s");
}

void OnlineRoomManager::ConnectToServer() {
  engine::Log::Info("Connecting To Online Server");
  auto& c = Client();
  if (c.connected()) c.Disconnect();  // a connection left open is closed first
  online_ = true;
  Invoke(&OnlineRoomManager::OnlineTimedOut, onlineTimeout);
  if (!c.ConnectUsingSettings(kGameVersion)) FallBack("cannot connect");
}

void OnlineRoomManager::OnConnectedToMaster() {
  if (online_) Client().JoinLobby();
}

void OnlineRoomManager::OnJoinedLobby() {
  if (!online_) return;
  engine::Log::Info("Joined Lobby");
  Client().JoinRandomRoom({{"levelIndex", engine::Value(kLevelIndex)}}, 0);
}

void OnlineRoomManager::OnJoinRandomFailed() {
  if (!online_) return;
  engine::Log::Info("Joining to random room has failed!, Creating new room...");
  int n = std::uniform_int_distribution<int>(1000, 1999)(engine::RunRandom::Current().generator());
  platform::wire::RoomOptions o;
  o.visible = true, o.open = true, o.maxPlayers = 6;
  o.custom = CreateRoomProperties();
  o.lobbyKeys = CreateRoomPropertiesForLobby();
  o.playerTtlMs = 0, o.emptyRoomTtlMs = 0;  // clean-up on leave: the client's default
  if (!Client().CreateRoom(std::to_string(n), o)) FallBack("cannot create a room");
}

void OnlineRoomManager::OnJoinedRoom() {
  if (!online_ || spawned_) return;
  online_ = false;
  CancelInvoke(&OnlineRoomManager::OnlineTimedOut);
  engine::Log::Info("Joined Room");
  Client().SetNickName(ProfileStore::ReadText("PlayerName"));
  engine::Log::Info(Client().roomName());
  CallSpawn();
}

std::map<std::string, engine::Value> OnlineRoomManager::CreateRoomProperties() { return {{"levelIndex", engine::Value(kLevelIndex)}}; }
std::vector<std::string> OnlineRoomManager::CreateRoomPropertiesForLobby() { return {"levelIndex"}; }

void OnlineRoomManager::SetPlayerName(std::string) {
  Hide(playerName);
  Hide(chat, true), Hide(startButton, true);
  if (engine::Object* o = engine::Find("OverlayPanelName")) o->SetActive(false);
}

// The spawner is found by its registered name, so the city's spawner and this manager meet only
// in the scene.
void OnlineRoomManager::CallSpawn() {
  if (spawned_) return;
  spawned_ = true;
  engine::Object* canvas = engine::Find("DriveCanvas Online");
  const engine::TypeInfo* info = engine::ComponentRegistry::Find("SpawnSinglePlayer");
  const engine::OperationInfo* spawn = info ? info->FindOperation("Spawn") : nullptr;
  if (canvas && spawn)
    for (auto& comp : canvas->components())
      if (std::type_index(typeid(*comp)) == info->type) {
        spawn->call(*comp, engine::Value());
        return;
      }
  engine::Log::Error("No SpawnSinglePlayer with Spawn on 'DriveCanvas Online': no car spawned");
}

void OnlineRoomManager::Describe(engine::Fields<OnlineRoomManager>& f) {
  f.Field("startButton", &OnlineRoomManager::startButton)
      .Field("chat", &OnlineRoomManager::chat)
      .Field("playerName", &OnlineRoomManager::playerName)
      .Field("onlineTimeout", &OnlineRoomManager::onlineTimeout)
      .Operation("SetPlayerName", &OnlineRoomManager::SetPlayerName)
      .ReadOnly("spawned", &OnlineRoomManager::spawned);
}

}  // namespace game
