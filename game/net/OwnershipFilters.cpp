/*
 * Turns off parts of other players' car copies and shows the owner's name on them. The start
 * methods find a network object, on their own object or above it, and act once on its ownership
 * and the stored game mode, so a later change of either is not followed. Only the name label works
 * every frame, turning with the main camera.
 */
#include "game/net/OwnershipFilters.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/render/Camera.h"
#include "game/net/NamedComponents.h"
#include "game/shell/ProfileKeys.h"
#include "game/shell/ProfileStore.h"
#include "platform/online/NetworkObject.h"
#include "platform/online/RoomsClient.h"
#include "platform/vehicle/EngineSound.h"
#include "platform/vehicle/VehicleController.h"

namespace game {

namespace {

std::string GameMode() { return ProfileStore::ReadText(keys::kGameMode); }

// The nearest object above `o` (its parent first) that carries a T.
template <class T>
T* Above(const engine::Object& o) {
  for (engine::Object* p = o.parent(); p; p = p->parent())
    if (T* t = p->GetComponent<T>()) return t;
  return nullptr;
}

}  // namespace

// All three conditions must hold: a car without a network object is not remote, and neither is
// another player's car outside "multi" mode.
bool IsRemoteCarCopy(const engine::Object& car) {
  auto* net = car.GetComponent<platform::NetworkObject>();
  return net && !net->IsMine() && GameMode() == "multi";
}

// ---- the name tag --------------------------------------------------------------------------

void PlayerNameOverNetwork::OnStart() {
  auto* car = Above<platform::VehicleController>(object());
  platform::NetworkObject* net = car ? car->object().GetComponent<platform::NetworkObject>() : nullptr;
  const std::string mode = GameMode();
  if (net && net->networked() && !net->IsMine() && mode == "multi") {
    // A copy whose owner has no name keeps the label's own text.
    if (std::string owner = net->ownerName(); !owner.empty()) SetPlayerName(owner);
  }
  // The tag is hidden on the player's own car, on a car without a network object and on every car
  // in "single" mode; the stored name is handed to the client in the same cases.
  if (!net || net->IsMine() || mode == "single") {
    object().SetActive(false);
    if (auto* client = engine::Engine::Get().FindService<platform::RoomsClient>())
      client->SetNickName(ProfileStore::ReadText(keys::kPlayerName));
  }
}

void PlayerNameOverNetwork::OnLateFrame() {
  engine::WorldText* label = playerName.Get();
  engine::Camera* cam = engine::Camera::main();
  if (!label || !cam) return;
  engine::Transform& t = label->transform();
  // Only x and z set the turn, so the label stays upright: an offset of x = 1, z = 0 gives 90
  // degrees about the up axis.
  const engine::Vec3 away = t.position() - cam->transform().position();
  // With the camera within 0.001 units of straight above or below (1e-6 is that distance squared)
  // there is no direction to face, so the last rotation stays.
  if (away.x * away.x + away.z * away.z < 1e-6f) return;
  // The label is read looking along its forward axis: point that away from the camera.
  t.SetRotation(engine::AngleAxis(std::atan2(away.x, away.z) * 57.29578f, engine::kUp));
}

void PlayerNameOverNetwork::SetPlayerName(std::string text) {
  if (engine::WorldText* label = playerName.Get()) label->text = std::move(text);
}

void PlayerNameOverNetwork::Describe(engine::Fields<PlayerNameOverNetwork>& f) {
  f.Field("playerName", &PlayerNameOverNetwork::playerName).Operation("SetPlayerName", &PlayerNameOverNetwork::SetPlayerName);
}

// ---- the filters ---------------------------------------------------------------------------

void RemoveObjectIfNotMine::OnStart() {
  // The search starts at the parent, so a network object on this very object is not considered.
  auto* net = Above<platform::NetworkObject>(object());
  if (net && !net->IsMine() && GameMode() == "multi") object().SetActive(false);
}

void RemoveUnnecesaryMultiplayerScripts::OnStart() {
  auto* net = object().GetComponent<platform::NetworkObject>();
  if (!net || net->IsMine() || GameMode() != "multi") return;
  // Disabled, not removed: the reference NetworkedCarSync took on awake still has its controller
  // to write to.
  if (auto* c = object().GetComponent<platform::VehicleController>()) c->SetEnabled(false);
  for (auto* source : object().GetComponents<engine::AudioSource>()) source->SetEnabled(false);
  if (engine::Component* interior = named::Find(object(), "SwitchInterior")) interior->SetEnabled(false);
  if (auto* switcher = object().GetComponent<platform::EngineSoundSwitcher>()) switcher->SetEnabled(false);
}

}  // namespace game
