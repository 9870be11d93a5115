#pragma once
// What the city's event pieces ask of the event they belong to: a start spot says a car has
// arrived; the parking win popup asks for the next level or the way back to free driving.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace game {

class AbstractRaceManager : public engine::Component {
 public:
  // `car` is the object of the car's collider that entered the start spot.
  virtual void Notify(engine::Object& car) = 0;
  virtual void NextLevel() = 0;
  virtual void BackToFreeDrive() = 0;
};

}  // namespace game
