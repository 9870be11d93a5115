#pragma once
// Event destinations: a trigger in the city where an event held in its own scene is entered. A
// sign above it faces the camera; driving in opens a dialog with the event's title and text,
// leaving closes it; the dialog's race control loads the event's scene behind "LoadScreen".
// The texts and the scene come from a small record (assets/destinations/*.json).
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/physics/ContactListener.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace game {

struct DestinationPointObj {
  std::string name;
  std::string description;
  std::string mapName;
  // Reads "destinations/LapRace" from assets/destinations/LapRace.json; null with an error line
  // when the file is missing or not such a record.
  static std::shared_ptr<DestinationPointObj> Load(const std::string& path);
};

class DestinationPointManager : public engine::Component, public engine::ContactListener {
 public:
  std::shared_ptr<DestinationPointObj> destinationPointObj;
  engine::Ref<engine::Object> racePanel;
  engine::Ref<engine::Text> raceTitle;
  engine::Ref<engine::Text> raceDescription;
  engine::Ref<engine::Button> race;
  engine::Ref<engine::Button> cancel;
  engine::Ref<engine::Object> raceType;
  engine::Ref<engine::Object> chaseCamera;
  engine::Ref<engine::Object> mapIcon;
  engine::Ref<engine::Object> playerIcon;

  void OnStart() override;
  void OnFrame() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  void ShowDialogBox();
  void HideDialogBox();
  void InterstitialClosed();
  static void Describe(engine::Fields<DestinationPointManager>& f);

 private:
  void ActualizeIconRotation();
};

}  // namespace game
