/*
 * Moves a visual wheel to the pose the physics wheel reports, applying the model's extra turn
 * first, in the wheel's own space. A frame without a collider or a model changes nothing.
 */
#include "platform/vehicle/VehicleWheel.h"

namespace platform {

void VehicleWheel::Describe(engine::Fields<VehicleWheel>& f) {
  f.Field("wheelCollider", &VehicleWheel::wheelCollider)
      .Field("wheelModel", &VehicleWheel::wheelModel)
      .Field("modelRotation", &VehicleWheel::modelRotation);
}

void VehicleWheel::OnAwake() {
  if (!wheelCollider) wheelCollider = object().GetComponent<engine::WheelCollider>();
}

void VehicleWheel::OnLateFrame() {
  engine::WheelCollider* w = wheelCollider.Get();
  engine::Object* model = wheelModel.Get();
  if (!w || !model) return;
  engine::Vec3 p;
  engine::Quat q;
  w->GetWorldPose(p, q);
  if (modelRotation != turnedBy_) {  // the model's own turn changes rarely: kept as a rotation
    // turn_ must stay the quaternion of turnedBy_, so both change together.
    turnedBy_ = modelRotation;
    turn_ = engine::QuatFromEuler(modelRotation);
  }
  model->transform().SetPositionAndRotation(p, q * turn_);
}

}  // namespace platform
