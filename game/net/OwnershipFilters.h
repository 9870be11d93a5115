#pragma once
// What makes another player's copy of a car scenery with a name over it: the owner's name on a
// label over remote cars (hidden on the local player's car and when playing alone), a filter
// that hides a part of the car on remote copies, and one that switches off a remote copy's
// driving, sound and interior-view components (its network object and state stream stay on, so
// the stream still moves it). Each acts once, on start.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/ui/RichText.h"

namespace game {

class PlayerNameOverNetwork : public engine::Component {
 public:
  engine::Ref<engine::WorldText> playerName;

  void OnStart() override;
  // Keeps the label turned to the camera, so it reads from any side.
  void OnLateFrame() override;
  void SetPlayerName(std::string text);

  static void Describe(engine::Fields<PlayerNameOverNetwork>& f);
};

class RemoveObjectIfNotMine : public engine::Component {
 public:
  void OnStart() override;
  static void Describe(engine::Fields<RemoveObjectIfNotMine>&) {}
};

class RemoveUnnecesaryMultiplayerScripts : public engine::Component {
 public:
  void OnStart() override;
  static void Describe(engine::Fields<RemoveUnnecesaryMultiplayerScripts>&) {}
};

// Whether `car` (a car's root) is another player's copy in an online room: its network object is
// not the local player's and the game is played online ("game_mode" "multi").
bool IsRemoteCarCopy(const engine::Object& car);

}  // namespace game
