/*
 * Takes the local car from a gate to an event's start spot. The gate's trigger shows a popup and
 * passes its own object along; the popup's ClearCallbacks finds the TeleportDestination on that
 * object and wires the buttons to it. A click then runs RandomTeleport or IndexTeleport, which
 * both end in ToSpawnpoint. Summoner must be set before the buttons are wired, because the
 * destination is looked up at that moment and not at the click.
 */
#include "game/world/Teleporters.h"

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/shell/PopupManager.h"
#include "game/world/LocalCar.h"
#include "platform/vehicle/ChaseCamera.h"
#include "platform/vehicle/VehicleController.h"

namespace game {

// ---- start spots ---------------------------------------------------------------------------

void TeleportDestinationSpawnpoint::OnTriggerEnter(engine::Collider& other) {
  if (!other.object().CompareTag("Player")) return;
  // Cleared before Notify, so a manager that reads the flag during the call already sees the spot
  // as taken.
  isEmpty = false;
  if (AbstractRaceManager* m = raceManager.Get()) m->Notify(other.object());
}

void TeleportDestinationSpawnpoint::OnTriggerExit(engine::Collider& other) {
  if (other.object().CompareTag("Player")) isEmpty = true;
}

void TeleportDestinationSpawnpoint::Describe(engine::Fields<TeleportDestinationSpawnpoint>& f) {
  f.Field("raceManager", &TeleportDestinationSpawnpoint::raceManager).Field("isEmpty", &TeleportDestinationSpawnpoint::isEmpty);
}

// ---- destinations --------------------------------------------------------------------------

void TeleportDestination::RandomTeleport() {
  // Despite the name, the choice is by order: with spot 0 taken, spot 1 a dead reference and spot
  // 2 empty, the car goes to spot 2. If no spot is free, nothing happens.
  for (auto& spot : teleportDestinations)
    if (TeleportDestinationSpawnpoint* s = spot.Get(); s && s->isEmpty) return ToSpawnpoint(s->object());
}

void TeleportDestination::IndexTeleport(int32_t index) {
  // With three spots, 0 to 2 pass, while -1 and 3 are ignored. Unlike RandomTeleport, this method
  // does not read isEmpty: the index alone decides.
  if (index < 0 || size_t(index) >= teleportDestinations.size()) return;
  TeleportDestinationSpawnpoint* s = teleportDestinations[size_t(index)].Get();
  if (!s) return;
  // A spot may sit under a parent that is switched off, so the parent is turned on before the car
  // arrives. Only the direct parent is touched, not those above it.
  if (engine::Object* parent = s->object().parent(); parent && !parent->activeSelf()) parent->SetActive(true);
  ToSpawnpoint(s->object());
}

void TeleportDestination::ToSpawnpoint(engine::Object& positionToMove) {
  // The car to move is the one the chase camera follows; without a camera or a followed car the
  // teleport does nothing.
  auto* cam = engine::FindObjectOfType<platform::ChaseCamera>();
  if (!cam) return;
  engine::Object* car = cam->currentPlayerCar();
  if (!car) return;
  // Velocity is separate from position, so without this the car would keep its old speed and spin
  // at the new place.
  if (auto* body = car->GetComponent<engine::Rigidbody>()) {
    body->SetVelocity({0, 0, 0});
    body->SetAngularVelocity({0, 0, 0});
  }
  if (auto* c = car->GetComponent<platform::VehicleController>()) c->gasInput = 0;
  car->transform().SetPositionAndRotation(positionToMove.transform().position(), positionToMove.transform().rotation());
  // Behind the car at once (a follow from where the car was would sweep across the city),
  // looking the way the car now faces.
  cam->Snap();
  // Comes after Snap so that this rotation is the one left standing when the method returns.
  cam->object().transform().SetRotation(positionToMove.transform().rotation());
}

void TeleportDestination::Describe(engine::Fields<TeleportDestination>& f) {
  f.Field("teleportDestinations", &TeleportDestination::teleportDestinations)
      .Operation("RandomTeleport", &TeleportDestination::RandomTeleport)
      .Operation("IndexTeleport", &TeleportDestination::IndexTeleport);
}

// ---- the gate ------------------------------------------------------------------------------

void Teleportar::OnStart() { teleporterDestination = object().GetComponent<TeleportDestination>(); }

void Teleportar::OnTriggerEnter(engine::Collider& other) {
  if (!IsLocalPlayerContact(other)) return;
  // The gate's own object goes along as the summoner, which is how the popup reaches this gate's
  // destinations. The two flags are tested separately, so a gate with both set shows both popups.
  if (isDragRace) PopupManager::Instance().ShowPopup<TeleporterPopup>(kDragTitle, kDragDescription, &object());
  if (isParkingLevel) PopupManager::Instance().ShowPopup<ParkingTeleporterPopup>(kParkingTitle, kParkingDescription, &object());
}

void Teleportar::OnTriggerExit(engine::Collider& other) {
  if (!IsLocalPlayerContact(other)) return;
  if (isDragRace) PopupManager::Instance().HidePopup<TeleporterPopup>();
  if (isParkingLevel) PopupManager::Instance().HidePopup<ParkingTeleporterPopup>();
}

void Teleportar::Describe(engine::Fields<Teleportar>& f) {
  f.Field("teleporterDestination", &Teleportar::teleporterDestination)
      .Field("isDragRace", &Teleportar::isDragRace)
      .Field("isParkingLevel", &Teleportar::isParkingLevel);
}

// ---- popups --------------------------------------------------------------------------------

void TeleporterPopup::ClearCallbacks() {
  BasePopup::ClearCallbacks();
  // The listeners capture a Ref instead of the raw pointer and test it on each click, since a
  // listener can outlive the popup.
  engine::Ref<TeleporterPopup> self(this);
  if (engine::Button* close = CloseButton.Get()) {
    // Old listeners go first; otherwise each further call would add one more, and one click would
    // run them all.
    close->onClick.RemoveAllListeners();
    close->onClick.AddListener([self] {
      if (auto* p = self.Get()) p->Hide();
    });
  }
  if (engine::Button* go = TeleportButton.Get()) {
    go->onClick.RemoveAllListeners();
    // Without a summoner, or without a destination on it, the button is left with no listener and
    // a click does nothing.
    if (engine::Object* summoner = Summoner.Get())
      if (auto* d = summoner->GetComponent<TeleportDestination>()) {
        engine::Ref<TeleportDestination> dest(d);
        go->onClick.AddListener([dest] {
          if (auto* t = dest.Get()) t->RandomTeleport();
        });
      }
  }
}

// Unlike the close button's listener, which just hides the popup, this also unwires both buttons.
void TeleporterPopup::Close() {
  if (engine::Button* b = CloseButton.Get()) b->onClick.RemoveAllListeners();
  if (engine::Button* b = TeleportButton.Get()) b->onClick.RemoveAllListeners();
  Hide();
}

void TeleporterPopup::Describe(engine::Fields<TeleporterPopup>& f) {
  DescribePopup(f);
  f.Field("CloseButton", &TeleporterPopup::CloseButton)
      .Field("TeleportButton", &TeleporterPopup::TeleportButton)
      .Operation("Close", &TeleporterPopup::Close);
}

void ParkingTeleporterPopup::ClearCallbacks() {
  BasePopup::ClearCallbacks();
  engine::Ref<ParkingTeleporterPopup> self(this);
  if (engine::Button* close = CloseButton.Get()) {
    close->onClick.RemoveAllListeners();
    close->onClick.AddListener([self] {
      if (auto* p = self.Get()) p->Hide();
    });
  }
  // Looked up once and shared by the level buttons; if it stays null, they are cleared but get no
  // new listener.
  engine::Ref<TeleportDestination> dest;
  if (engine::Object* summoner = Summoner.Get()) dest = summoner->GetComponent<TeleportDestination>();
  for (size_t i = 0; i < Levels.size(); ++i)
    if (engine::Button* b = Levels[i].Get()) {
      b->onClick.RemoveAllListeners();
      if (dest)
        b->onClick.AddListener([dest, self, i] {
          if (auto* t = dest.Get()) t->IndexTeleport(int32_t(i));
          // Must stay last: ClosePopup removes the listeners of the level buttons, including the
          // one now running, so its captures should not be used afterwards.
          if (auto* p = self.Get()) p->ClosePopup();
        });
    }
}

void ParkingTeleporterPopup::ClosePopup() {
  if (engine::Button* b = CloseButton.Get()) b->onClick.RemoveAllListeners();
  for (auto& each : Levels)
    if (engine::Button* b = each.Get()) b->onClick.RemoveAllListeners();
  Hide();
}

void ParkingTeleporterPopup::Describe(engine::Fields<ParkingTeleporterPopup>& f) {
  DescribePopup(f);
  f.Field("CloseButton", &ParkingTeleporterPopup::CloseButton)
      .Field("Levels", &ParkingTeleporterPopup::Levels)
      .Field("td", &ParkingTeleporterPopup::td)
      .Operation("ClosePopup", &ParkingTeleporterPopup::ClosePopup);
}

}  // namespace game
