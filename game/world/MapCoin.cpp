/*
 * Animates a coin around its starting position and pays its value on contact with the local
 * player's car. OnStart must run before the first OnFrame, since the bobbing is computed from the
 * position it stores. Collecting writes the profile's "money", which MoneyLabel reads each frame,
 * and then deactivates the object.
 */
#include "game/world/MapCoin.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Time.h"
#include "game/shell/ProfileStore.h"
#include "game/world/LocalCar.h"

namespace game {

void MapCoin::OnStart() {
  if (!audioSource) audioSource = object().GetComponentInParent<engine::AudioSource>();
  posOffset = object().transform().position();
}

void MapCoin::OnFrame() {
  engine::Transform& t = object().transform();
  t.SetRotation(t.rotation() * engine::AngleAxis(engine::Time::deltaTime() * degreesPerSecond, engine::kUp));
  // Height is derived from the clock and posOffset rather than added up, so it cannot drift. With
  // frequency 1 a full bob takes 2 s: +amplitude at 0.5 s, -amplitude at 1.5 s.
  const double physicsTime = engine::Engine::Get().clock().fixedTime;
  tempPos = posOffset;
  tempPos.y = posOffset.y + amplitude * float(std::sin(physicsTime * 3.14159265358979 * double(frequency)));
  t.SetPosition(tempPos);
}

void MapCoin::OnTriggerEnter(engine::Collider& other) {
  // The active check stops a second contact from paying again after the coin has been taken.
  if (!object().activeInHierarchy() || !IsLocalPlayerContact(other)) return;
  if (engine::AudioSource* s = audioSource.Get(); s && sound) s->PlayOneShot(sound);
  if (auto* p = coins_particle.Get()) p->Play();
  if (auto* p = text_particle.Get()) p->Play();
  ProfileStore::WriteInt("money", ProfileStore::ReadInt("money") + value);
  object().SetActive(false);
}

void MapCoin::Describe(engine::Fields<MapCoin>& f) {
  f.Field("value", &MapCoin::value)
      .Field("sound", &MapCoin::sound)
      .Field("coins_particle", &MapCoin::coins_particle)
      .Field("text_particle", &MapCoin::text_particle)
      .Field("degreesPerSecond", &MapCoin::degreesPerSecond)
      .Field("amplitude", &MapCoin::amplitude)
      .Field("frequency", &MapCoin::frequency)
      .Field("audioSource", &MapCoin::audioSource)
      .Field("posOffset", &MapCoin::posOffset)
      .Field("tempPos", &MapCoin::tempPos);
}

}  // namespace game
