#pragma once
// The city's start: probe the internet once (on a worker thread, so no frame waits), then go
// online or play alone. Played alone (no connection, tutorial not finished, or mode not
// "multi"), it writes "single" as the game mode and calls Spawn of the spawner on
// "DriveCanvas Online" at once. The online path belongs to the rooms client.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/core/Sequence.h"
#include "engine/ui/InputField.h"
#include "platform/web/Probe.h"

namespace game {

class OnlineRoomManager : public engine::Component {
 public:
  engine::Ref<engine::Object> startButton;
  engine::Ref<engine::Object> chat;
  engine::Ref<engine::InputField> playerName;

  void OnStart() override;
  void ConnectToServer();
  void SetPlayerName(const std::string& name);
  static void Describe(engine::Fields<OnlineRoomManager>& f);

 private:
  engine::Sequence checkInternetConnection();
  void StartDecision(bool isConnected);
  std::unique_ptr<platform::ReachabilityProbe> probe_;
};

}  // namespace game
