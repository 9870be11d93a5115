#pragma once
// The odometer every drivable car's controller keeps: kilometres driven, loaded from the
// profile's "km" on start, grown each physics step above 5 km/h, shown on the first label
// tagged "km_text" and written back while it is shown.
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

namespace platform {

struct Odometer {
  double distance = 0;  // km
  engine::Ref<engine::Object> displayObject;
  engine::Ref<engine::Text> displayLabel;
  float speed = 0;  // km/h, last step

  void Start();
  void Step(const engine::Vec3& velocity);
  // A reading cut (not rounded) to two decimals, without trailing zeros, then " km": 3.1 km.
  static std::string Label(double km);
};

}  // namespace platform
