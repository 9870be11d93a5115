#pragma once
// Implemented by components on a car that react to the chase camera entering or leaving its
// in-car view (interior models, the interior/exterior sound switcher). The chase camera calls
// Switch on every such component of the car it follows each time it changes its view mode.
namespace platform {

class InteriorSwitch {
 public:
  virtual ~InteriorSwitch() = default;
  virtual void Switch(bool interior) = 0;
};

}  // namespace platform
