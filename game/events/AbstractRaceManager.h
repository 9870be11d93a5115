#pragma once
// The event-manager contract: what the city's start spots and the event popups call on an
// event (the drag strip, the parking ladder).
#include "engine/core/Component.h"

namespace engine {
class Object;
}

namespace game {

class AbstractRaceManager : public engine::Component {
 public:
  // A car arrived on one of the event's start spots; `car` is the touching collider's object.
  virtual void Notify(engine::Object* car) = 0;
  virtual void NextLevel() = 0;
  virtual void BackToFreeDrive() = 0;
};

}  // namespace game
