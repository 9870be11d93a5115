/*
 * Runs a speed sign whose target and reward both follow from one level number in the profile. The
 * level is read at start and turned into the speed on the sign; a fast enough contact pays out,
 * stores the next level and starts the display. RewardDisplay and Pulse then run side by side and
 * share stopFading: the first sets it after its wait, the second tests it each frame and ends.
 * Apart from this, the physics step keeps the sign's text readable from the camera's side.
 */
#include "game/events/SpeedCamera.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "game/map/NavigatorPlayer.h"
#include "game/shell/ProfileKeys.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/Wallet.h"
#include "game/world/LocalCar.h"
#include "platform/vehicle/VehicleController.h"

namespace game {

namespace {
constexpr const char* kLevelKey = keys::kSpeedCameraLevel;
}

void SpeedCamera::Describe(engine::Fields<SpeedCamera>& f) {
  f.Field("SpeedToBeat", &SpeedCamera::SpeedToBeat)
      .Field("SpeedText", &SpeedCamera::SpeedText)
      .Field("succesSound", &SpeedCamera::succesSound)
      .Field("textCoins", &SpeedCamera::textCoins)
      .Field("rotation", &SpeedCamera::rotation)
      .Field("stopFading", &SpeedCamera::stopFading);
}

void SpeedCamera::ShowSpeed() {
  if (SpeedText) SpeedText->text = std::to_string(SpeedToBeat) + " km/h";
}

void SpeedCamera::OnStart() {
  // Overwrites whatever the scene file set: a stored level of 0 gives 100, level 3 gives 3 * 10 +
  // 100 = 130.
  SpeedToBeat = SpeedFor(ProfileStore::ReadInt(kLevelKey));
  ShowSpeed();
}

void SpeedCamera::OnPhysicsStep() {
  engine::Camera* cam = engine::Camera::main();
  if (!cam || !SpeedText) return;
  engine::Vec3 camForward = cam->object().transform().forward();
  engine::Vec3 signForward = SpeedText->object().transform().forward();
  // More than 90 degrees apart: the camera sees the sign from behind, so it turns about.
  if (glm::dot(camForward, signForward) < 0) {
    // The half turn reverses the text's forward direction, so the dot product changes sign and the
    // next step leaves the text alone until the camera crosses over again.
    rotation = rotation == 0 ? 180.0f : 0.0f;
    SpeedText->object().transform().SetLocalRotation(engine::QuatFromEuler({0, rotation, 0}));
  }
}

void SpeedCamera::OnTriggerEnter(engine::Collider& other) {
  if (!IsLocalPlayerContact(other)) return;
  NavigatorPlayer* marker = CarMarkerAbove(other.object());
  auto* car = marker ? marker->object().GetComponent<platform::VehicleController>() : nullptr;
  if (!car || car->speed < float(SpeedToBeat)) return;
  if (succesSound)
    if (auto* source = object().GetComponent<engine::AudioSource>()) source->PlayOneShot(succesSound);
  // Read afresh, since another camera may have raised the shared level after this one started.
  // Level 2 pays 2 * 100 + 3000 = 3200, then level 3 is stored and the sign asks for 130.
  int32_t level = ProfileStore::ReadInt(kLevelKey);
  int32_t reward = RewardFor(level);
  Wallet::Add(reward);
  if (textCoins) {
    textCoins->text = "+" + std::to_string(reward);
    textCoins->object().SetActive(true);
    if (auto* group = textCoins->object().GetComponent<engine::CanvasGroup>()) group->alpha = 1;
  }
  // Still set from an earlier reward, the flag would end the new Pulse on its first pass.
  stopFading = false;
  ProfileStore::WriteInt(kLevelKey, level + 1);
  SpeedToBeat = SpeedFor(level + 1);
  ShowSpeed();
  StartSequence(RewardDisplay(4));
}

engine::Sequence SpeedCamera::RewardDisplay(float seconds) {
  // Started without being awaited, so the pulsing runs during the wait below.
  StartSequence(Pulse(1));
  co_await engine::WaitSeconds(seconds);
  stopFading = true;
  if (textCoins) textCoins->object().SetActive(false);
}

engine::Sequence SpeedCamera::Pulse(float rate) {
  for (;;) {
    // Maps the sine from -1..1 to an alpha of 0..1. At rate 1 a full cycle takes about 6.28
    // seconds.
    if (textCoins)
      if (auto* group = textCoins->object().GetComponent<engine::CanvasGroup>())
        group->alpha = float((std::sin(engine::Time::time() * rate) + 1) * 0.5);
    if (stopFading) co_return;
    co_await engine::NextFrame();
  }
}

}  // namespace game
