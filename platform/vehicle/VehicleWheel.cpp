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
  model->transform().SetPositionAndRotation(p, q * engine::QuatFromEuler(modelRotation));
}

}  // namespace platform
