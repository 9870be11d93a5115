#pragma once
// A wheel of a car body: a suspension ray cast down the wheel object's local y axis each physics
// step, a spring and damper pushing the body up, and a tyre that grips along and across its
// rolling direction within one friction circle. The wheel has no collision shape of its own.
#include <limits>
#include <span>

#include "engine/physics/Collider.h"

namespace engine {

struct WheelStep;

// Grip as a multiple of the wheel's load over slip: full grip (extremumValue) up to
// extremumSlip, falling to asymptoteValue at asymptoteSlip and beyond. Forward slip is the slip
// ratio ((rim speed - ground speed) / ground speed); sideways slip is the slip angle in radians.
struct WheelFrictionCurve {
  float extremumSlip = 0.4f;
  float extremumValue = 1;
  float asymptoteSlip = 0.8f;
  float asymptoteValue = 0.5f;
  float stiffness = 1;
  float Evaluate(float slip) const;
};

template <>
struct FieldCodec<WheelFrictionCurve> {
  // {"extremumSlip": 0.4, "extremumValue": 1, "asymptoteSlip": 0.8, "asymptoteValue": 0.5, "stiffness": 1}
  static void Set(WheelFrictionCurve& f, const Value& v, FieldContext&);
  static Value Get(const WheelFrictionCurve& f) {
    return Value::Map{{"extremumSlip", double(f.extremumSlip)},   {"extremumValue", double(f.extremumValue)},
                      {"asymptoteSlip", double(f.asymptoteSlip)}, {"asymptoteValue", double(f.asymptoteValue)},
                      {"stiffness", double(f.stiffness)}};
  }
};

// What the wheel stands on, after the last physics step.
struct WheelHit {
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};
  Vec3 forwardDir{0, 0, 0};
  Vec3 sidewaysDir{0, 0, 0};
  float force = 0;  // suspension force, newtons
  float forwardSlip = 0;
  float sidewaysSlip = 0;
  Collider* collider = nullptr;
};

class WheelCollider : public Collider {
 public:
  WheelCollider();

  // Designer fields.
  float radius = 0.5f;
  float suspensionDistance = 0.3f;  // travel below `center`, which is the fully compressed spot
  float spring = 35000;             // N/m
  float damper = 4500;              // N/(m/s)
  float targetPosition = 0.5f;      // rest point along the travel: 0 fully out, 1 fully in
  float mass = 20;                  // kg, for the wheel's spin
  float wheelDampingRate = 0.25f;   // spin loss off the ground
  float forceAppPointDistance = 0;  // tyre forces act this far above the wheel's base
  WheelFrictionCurve forwardFriction;
  WheelFrictionCurve sidewaysFriction{0.2f, 1, 0.5f, 0.75f, 1};

  // Driving inputs.
  float motorTorque = 0;  // N m, positive drives forward
  float brakeTorque = 0;  // N m
  float steerAngle = 0;   // degrees about the local y axis, positive turns right

  static void Describe(Fields<WheelCollider>& f);
  ShapeDesc Shape() const override { return {}; }

  float rpm() const { return rpm_; }
  bool isGrounded() const { return grounded_; }
  bool GetGroundHit(WheelHit& hit) const;
  float sprungMass() const { return sprungMass_; }
  // Where the wheel's visual sits: suspension travel, steering and spin applied.
  void GetWorldPose(Vec3& position, Quat& rotation) const;

  // Internal: the world's wheel pass over its wheels, once per step before Bullet steps, and
  // what the world tells a wheel that no longer hangs from a body.
  static void StepAll(std::span<WheelCollider* const> wheels, const WheelStep& step);
  void LeaveGround();

 private:
  bool WakeIfDriven();
  void Suspend(const WheelStep& step);
  void Grip(const WheelStep& step);
  float SidewaysGrip(float lat, float along);

  float omega_ = 0;     // spin, rad/s
  float rpm_ = 0;
  float spinDeg_ = 0;   // accumulated spin for the visual
  bool grounded_ = false;
  float extension_ = 0;  // wheel centre below `center`
  float sprungMass_ = 0;
  WheelHit hit_;
  // Per step scratch between the suspension and tyre passes.
  float load_ = 0;
  Vec3 mountWorld_{0, 0, 0};
  Vec3 upWorld_{0, 1, 0};
  Vec3 forwardWorld_{0, 0, 1};
  const void* groundObject_ = nullptr;
  // What the sideways slip angle is made of, kept from the last step for GetGroundHit.
  float slipLat_ = 0, slipAlong_ = 1;
  // Tangents of the sideways curve's two slip points, and the slips they were taken of.
  float tangentOf_[2] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN()};
  float tangent_[2] = {0, 0};
  float lastMotor_ = 0, lastBrake_ = 0, lastSteer_ = 0;
};

}  // namespace engine
