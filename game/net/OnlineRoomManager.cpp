#include "game/net/OnlineRoomManager.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/ShellHooks.h"
#include "game/world/CarSpawn.h"

namespace game {

void OnlineRoomManager::OnStart() {
  if (auto* f = playerName.Get()) f->object().SetActive(false);
  if (engine::Object* o = startButton.Get()) o->SetActive(false);
  if (engine::Object* o = chat.Get()) o->SetActive(false);
  // The probe's answer matters only to a player who may go online; anyone else plays alone at
  // once, without a request leaving the device.
  if (ProfileStore::Contains("tutorial_ended") && ProfileStore::ReadText("game_mode") == "multi")
    StartSequence(checkInternetConnection());
  else
    StartDecision(false);
}

engine::Sequence OnlineRoomManager::checkInternetConnection() {
  probe_ = platform::ReachabilityProbe::Start();
  co_await engine::WaitUntil([this] { return probe_->done(); });
  bool connected = probe_->reachable();
  probe_.reset();
  StartDecision(connected);
}

void OnlineRoomManager::StartDecision(bool isConnected) {
  if (isConnected && ProfileStore::Contains("tutorial_ended") && ProfileStore::ReadText("game_mode") == "multi") {
    ConnectToServer();
    return;
  }
  ProfileStore::WriteText("game_mode", "single");
  OnlineHooks::DisconnectIfConnected();
  engine::Object* canvas = engine::Find("DriveCanvas Online");
  auto* spawner = canvas ? canvas->GetComponent<SpawnSinglePlayer>() : nullptr;
  if (!spawner) {
    engine::Log::Error("OnlineRoomManager: no SpawnSinglePlayer on \"DriveCanvas Online\"");
    return;
  }
  spawner->Spawn();
}

void OnlineRoomManager::ConnectToServer() {
  engine::Log::Info("Connecting To Online Server");
  // Until the rooms client is in the game, a room cannot be joined: the game is played alone.
  engine::Log::Error("OnlineRoomManager: the online rooms service is not available; playing alone");
  StartDecision(false);
}

void OnlineRoomManager::SetPlayerName(const std::string&) {
  if (auto* f = playerName.Get()) f->object().SetActive(false);
  if (engine::Object* o = chat.Get()) o->SetActive(true);
  if (engine::Object* o = startButton.Get()) o->SetActive(true);
  if (engine::Object* o = engine::Find("OverlayPanelName")) o->SetActive(false);
}

void OnlineRoomManager::Describe(engine::Fields<OnlineRoomManager>& f) {
  f.Field("startButton", &OnlineRoomManager::startButton)
      .Field("chat", &OnlineRoomManager::chat)
      .Field("playerName", &OnlineRoomManager::playerName)
      .Operation("ConnectToServer", &OnlineRoomManager::ConnectToServer)
      .Operation("SetPlayerName", &OnlineRoomManager::SetPlayerName);
}

}  // namespace game
