/*
 * Connects a trigger volume to a dialog shared between destinations and, from there, to a scene
 * load. Entering the trigger fills the dialog from the destination's record, shows it and attaches
 * click handlers; leaving it or cancelling hides the dialog and detaches them. The race button
 * passes the record's map name to the loading screen service. Separately, OnFrame keeps the sign
 * turned to the camera and the map icon turned like the player's.
 */
#include "game/world/EventDestinations.h"

#include <fstream>
#include <sstream>

#include "engine/core/JsonValue.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/render/AssetPath.h"
#include "platform/loading/LoadingScreenService.h"

namespace game {

std::shared_ptr<DestinationPointObj> DestinationPointObj::Load(const std::string& path) {
  auto file = engine::AssetFile(path, ".json");
  if (!file) return nullptr;
  const std::string& full = *file;
  std::ifstream in(full, std::ios::binary);
  if (!in) return nullptr;
  std::stringstream ss;
  ss << in.rdbuf();
  // ParseJsonValue throws on malformed text; the catch below turns that into an error line and
  // null.
  try {
    engine::Value v = engine::ParseJsonValue(ss.str());
    // The pointer refers into v, so the texts are copied out while v is alive. A root that is not
    // an object gives null for each key and fails the same check as a missing text.
    auto text = [&](const char* key) -> const std::string* {
      const engine::Value* t = v.isMap() ? v.Find(key) : nullptr;
      return t && t->isText() ? &t->text() : nullptr;
    };
    if (!text("name") || !text("description") || !text("mapName")) {
      engine::Log::Error("Destination record " + full + " needs the texts name, description and mapName");
      return nullptr;
    }
    auto out = std::make_shared<DestinationPointObj>();
    out->name = *text("name");
    out->description = *text("description");
    out->mapName = *text("mapName");
    return out;
  } catch (const std::exception& e) {
    engine::Log::Error("Destination record " + full + ": " + e.what());
    return nullptr;
  }
}

void DestinationPointManager::OnStart() {
  // Looked up once, at start; when a lookup yields nothing, OnFrame leaves out the step that needs
  // it.
  chaseCamera = engine::Find("ChaseCamera");
  mapIcon = object().FindChild("RaceMinimapIcon");
  playerIcon = engine::Find("PlayerIcon(Clone)");
}

void DestinationPointManager::OnFrame() {
  engine::Object* sign = raceType.Get();
  engine::Object* cam = chaseCamera.Get();
  // Passing the camera's own up vector makes the sign roll with the camera.
  if (sign && cam) sign->transform().LookAt(cam->transform().position(), cam->transform().up());
  ActualizeIconRotation();
}

void DestinationPointManager::ActualizeIconRotation() {
  engine::Object* icon = mapIcon.Get();
  engine::Object* player = playerIcon.Get();
  if (icon && player) icon->transform().SetRotation(player->transform().rotation());
}

void DestinationPointManager::OnTriggerEnter(engine::Collider&) { ShowDialogBox(); }
void DestinationPointManager::OnTriggerExit(engine::Collider&) { HideDialogBox(); }

// Without a record the panel still opens with the texts it already has, and its race button then
// does nothing, because InterstitialClosed returns early.
void DestinationPointManager::ShowDialogBox() {
  if (destinationPointObj) {
    if (engine::Text* t = raceTitle.Get()) t->text = destinationPointObj->name;
    if (engine::Text* t = raceDescription.Get()) t->text = destinationPointObj->description;
  }
  if (engine::Object* panel = racePanel.Get()) panel->SetActive(true);
  // The handlers hold a Ref and look it up at click time, since the shared buttons may outlive
  // this destination.
  engine::Ref<DestinationPointManager> self(this);
  if (engine::Button* c = cancel.Get())
    c->onClick.AddListener([self] {
      if (auto* d = self.Get()) d->HideDialogBox();
    });
  // Destinations share one dialog: its race button goes to the one entered last, until it is
  // left (HideDialogBox removes the listener again).
  if (engine::Button* r = race.Get())
    r->onClick.AddListener([self] {
      if (auto* d = self.Get()) d->InterstitialClosed();
    });
}

void DestinationPointManager::HideDialogBox() {
  // Clears all listeners on both buttons, not just this destination's, so the next ShowDialogBox
  // starts from empty buttons.
  if (engine::Object* panel = racePanel.Get()) panel->SetActive(false);
  if (engine::Button* b = race.Get()) b->onClick.RemoveAllListeners();
  if (engine::Button* b = cancel.Get()) b->onClick.RemoveAllListeners();
}

void DestinationPointManager::InterstitialClosed() {
  if (!destinationPointObj) return;
  platform::LoadingScreenService::Instance().Load(destinationPointObj->mapName, false, "LoadScreen");
}

void DestinationPointManager::Describe(engine::Fields<DestinationPointManager>& f) {
  f.Field("destinationPointObj", &DestinationPointManager::destinationPointObj)
      .Field("racePanel", &DestinationPointManager::racePanel)
      .Field("raceTitle", &DestinationPointManager::raceTitle)
      .Field("raceDescription", &DestinationPointManager::raceDescription)
      .Field("race", &DestinationPointManager::race)
      .Field("cancel", &DestinationPointManager::cancel)
      .Field("raceType", &DestinationPointManager::raceType)
      .Field("chaseCamera", &DestinationPointManager::chaseCamera)
      .Field("mapIcon", &DestinationPointManager::mapIcon)
      .Field("playerIcon", &DestinationPointManager::playerIcon)
      .ReadOnly("runtimeCancelListeners",
                [](const DestinationPointManager& d) { return int64_t(d.cancel ? d.cancel.Get()->onClick.listenerCount() : 0); })
      .Operation("ShowDialogBox", &DestinationPointManager::ShowDialogBox)
      .Operation("HideDialogBox", &DestinationPointManager::HideDialogBox)
      .Operation("InterstitialClosed", &DestinationPointManager::InterstitialClosed);
}

}  // namespace game
