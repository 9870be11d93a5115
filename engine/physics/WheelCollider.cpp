#include "engine/physics/WheelCollider.h"

#include <cmath>

#include "engine/core/Object.h"

namespace engine {

float WheelFrictionCurve::Evaluate(float slip) const {
  slip = std::abs(slip);
  float grip;
  if (slip <= extremumSlip || asymptoteSlip <= extremumSlip)
    grip = slip <= extremumSlip ? extremumValue : asymptoteValue;
  else if (slip >= asymptoteSlip)
    grip = asymptoteValue;
  else
    grip = extremumValue + (asymptoteValue - extremumValue) * (slip - extremumSlip) / (asymptoteSlip - extremumSlip);
  return std::max(grip * stiffness, 0.0f);
}

void FieldCodec<WheelFrictionCurve>::Set(WheelFrictionCurve& f, const Value& v, FieldContext&) {
  if (!v.isMap()) detail::WrongKind("a friction curve (an object of numbers)", v);
  WheelFrictionCurve out = f;
  struct Member {
    const char* name;
    float WheelFrictionCurve::*field;
  };
  static const Member kMembers[] = {{"extremumSlip", &WheelFrictionCurve::extremumSlip},
                                    {"extremumValue", &WheelFrictionCurve::extremumValue},
                                    {"asymptoteSlip", &WheelFrictionCurve::asymptoteSlip},
                                    {"asymptoteValue", &WheelFrictionCurve::asymptoteValue},
                                    {"stiffness", &WheelFrictionCurve::stiffness}};
  for (const auto& [key, value] : v.map()) {
    const Member* m = nullptr;
    for (const auto& candidate : kMembers)
      if (key == candidate.name) m = &candidate;
    if (!m) throw FieldError("friction curve has no '" + key + "'");
    out.*(m->field) = float(detail::Number(value));
  }
  f = out;
}

WheelCollider::WheelCollider() = default;

void WheelCollider::Describe(Fields<WheelCollider>& f) {
  f.Field("center", &Collider::center)
      .Field("layer", &Collider::layer)
      .Field("radius", &WheelCollider::radius)
      .Field("suspensionDistance", &WheelCollider::suspensionDistance)
      .Field("spring", &WheelCollider::spring)
      .Field("damper", &WheelCollider::damper)
      .Field("targetPosition", &WheelCollider::targetPosition)
      .Field("mass", &WheelCollider::mass)
      .Field("wheelDampingRate", &WheelCollider::wheelDampingRate)
      .Field("forceAppPointDistance", &WheelCollider::forceAppPointDistance)
      .Field("forwardFriction", &WheelCollider::forwardFriction)
      .Field("sidewaysFriction", &WheelCollider::sidewaysFriction)
      .Field("motorTorque", &WheelCollider::motorTorque)
      .Field("brakeTorque", &WheelCollider::brakeTorque)
      .Field("steerAngle", &WheelCollider::steerAngle);
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  if (!grounded_) return false;
  hit = hit_;
  return true;
}

void WheelCollider::GetWorldPose(Vec3& position, Quat& rotation) const {
  const Transform& t = object().transform();
  float extension = grounded_ ? extension_ : std::max(suspensionDistance, 0.0f);
  position = t.TransformPoint(center) - t.up() * extension;
  rotation = t.rotation() * AngleAxis(steerAngle, kUp) * AngleAxis(spinDeg_, kRight);
}

}  // namespace engine
