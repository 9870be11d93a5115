#pragma once
// The vehicle package's wheel: puts a wheel model where its wheel collider says the wheel is
// (suspension travel, steering and spin) every late frame.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/physics/WheelCollider.h"

namespace platform {

class VehicleWheel : public engine::Component {
 public:
  engine::Ref<engine::WheelCollider> wheelCollider;  // on this object when not set
  engine::Ref<engine::Object> wheelModel;
  // The model's own turn on top of the wheel's pose (cylinder primitives stand on their y axis).
  engine::Vec3 modelRotation{0, 0, 90};

  static void Describe(engine::Fields<VehicleWheel>& f);
  void OnAwake() override;
  void OnLateFrame() override;

 private:
  engine::Vec3 turnedBy_{0, 0, 0};
  engine::Quat turn_{1, 0, 0, 0};
};

}  // namespace platform
