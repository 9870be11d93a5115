#include "engine/physics/WheelCollider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Object.h"
#include "engine/physics/BulletWorld.h"
#include "engine/physics/ExactRay.h"

namespace engine {

namespace {
constexpr float kRollingResistance = 0.015f;

// Effective mass of a body at a point (rel from its centre of mass) along a unit direction.
float EffectiveMass(const btRigidBody* b, const btVector3& rel, const btVector3& dir) {
  btVector3 rxd = rel.cross(dir);
  float inv = b->getInvMass() + rxd.dot(b->getInvInertiaTensorWorld() * rxd);
  return inv > 1e-9f ? 1.0f / inv : 0.0f;
}

// The wheel's ray: the closest solid thing that is not its own car or a walking character.
struct WheelRay : ExactRay {
  WheelRay(const btVector3& from, const btVector3& to, const btCollisionObject* self)
      : ExactRay(from, to, true), self(self) {}
  const btCollisionObject* self;
  bool AcceptObject(const btCollisionObject* obj) override {
    return obj != self && obj->hasContactResponse() && obj->getUserIndex() != kCharacterObject;
  }
};

// The Bullet body a wheel hangs from, or null.
btRigidBody* CarOf(const WheelCollider& w, Rigidbody*& body) {
  body = StateOf(w).body;
  return body ? StateOf(*body).body.get() : nullptr;
}
}  // namespace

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
  // The slip angle is worked out here: the tyre itself needs it only between the curve's points.
  hit.sidewaysSlip = std::copysign(std::atan2(std::abs(slipLat_), slipAlong_), slipLat_);
  return true;
}

void WheelCollider::GetWorldPose(Vec3& position, Quat& rotation) const {
  const Transform& t = object().transform();
  float extension = grounded_ ? extension_ : std::max(suspensionDistance, 0.0f);
  const Quat q = t.rotation();
  position = t.TransformPoint(center) - q * kUp * extension;
  // Steering about y, then spin about x, as one quaternion: (cs, 0, ss, 0) * (cp, sp, 0, 0).
  const float s = glm::radians(steerAngle) * 0.5f, p = glm::radians(spinDeg_) * 0.5f;
  const float cs = std::cos(s), ss = std::sin(s), cp = std::cos(p), sp = std::sin(p);
  rotation = q * Quat(cs * cp, cs * sp, ss * cp, -ss * sp);
}

}  // namespace engine

// ---- the wheel pass ------------------------------------------------------------------------

namespace engine {

void WheelCollider::LeaveGround() { grounded_ = false; }

void WheelCollider::StepAll(std::span<WheelCollider* const> wheels, const WheelStep& step) {
  for (WheelCollider* w : wheels)
    if (Rigidbody* b = StateOf(*w).body) StateOf(*b).groundedWheels = 0;
  // A wheel that is driven, or whose inputs changed, wakes its car.
  for (WheelCollider* w : wheels) w->WakeIfDriven();
  for (WheelCollider* w : wheels) w->Suspend(step);
  for (WheelCollider* w : wheels) w->Grip(step);
}

bool WheelCollider::WakeIfDriven() {
  bool changed = motorTorque != lastMotor_ || brakeTorque != lastBrake_ || steerAngle != lastSteer_;
  lastMotor_ = motorTorque;
  lastBrake_ = brakeTorque;
  lastSteer_ = steerAngle;
  Rigidbody* b;
  btRigidBody* rb = CarOf(*this, b);
  if (!rb || b->isKinematic || !(changed || motorTorque != 0)) return false;
  rb->activate(true);
  return true;
}

// The suspension: a ray down from the mount, a spring and damper pushing the car up.
void WheelCollider::Suspend(const WheelStep& step) {
  Rigidbody* b;
  btRigidBody* rb = CarOf(*this, b);
  if (!rb) {
    grounded_ = false;
    return;
  }
  if (!rb->isActive()) return;  // a sleeping car keeps its last contact
  BodyState& bs = StateOf(*b);
  const ColliderState& cs = StateOf(*this);
  const float g = step.gravityLength;
  const float travel = std::max(suspensionDistance, 0.0f);
  const float r = std::max(radius, 0.01f);
  const btTransform& T = rb->getWorldTransform();
  // The wheel's axes: the body's basis times the wheel's own in the body (no quaternion of the
  // body's basis); steering turns forward about up.
  const btMatrix3x3 axes = T.getBasis() * btMatrix3x3(ToBt(cs.bodyLocalRot));
  btVector3 up = axes.getColumn(1);
  btVector3 mount = T * ToBt(cs.bodyLocalPos);
  const float steer = glm::radians(steerAngle);
  btVector3 forward = axes.getColumn(0) * std::sin(steer) + axes.getColumn(2) * std::cos(steer);
  mountWorld_ = FromBt(mount);
  upWorld_ = FromBt(up);
  forwardWorld_ = FromBt(forward);
  sprungMass_ = b->mass / float(std::max<size_t>(1, bs.wheels.size()));

  // The ray starts a radius above the mount, so a wheel pushed past full compression still
  // finds the road.
  btVector3 from = mount + up * r;
  btVector3 to = mount - up * (travel + r);
  WheelRay ray(from, to, rb);
  ray.Cast(step.broadphase);
  if (!ray.hasHit()) {
    grounded_ = false;
    extension_ = travel;
    load_ = 0;
    hit_ = WheelHit{};
    slipLat_ = 0;
    slipAlong_ = 1;
    groundObject_ = nullptr;
    return;
  }
  const float distance = ray.distance - r;  // from the mount
  const float extension = distance - r;     // below zero: pressed past full compression
  const float compression = travel - extension;
  btVector3 normal = ray.normal;
  btVector3 point = from + ray.direction * ray.distance;
  const btRigidBody* ground = btRigidBody::upcast(ray.hitObject);
  btVector3 groundVel = ground && !ground->isStaticObject()
                            ? ground->getVelocityInLocalPoint(point - ground->getCenterOfMassPosition())
                            : btVector3(0, 0, 0);
  btVector3 rel = rb->getVelocityInLocalPoint(point - rb->getCenterOfMassPosition()) - groundVel;
  const float compressionSpeed = -rel.dot(up);
  // The preload carries the car's share of its weight at the target position; the spring
  // and damper work around that point.
  float force = sprungMass_ * g + spring * (compression - targetPosition * travel) + damper * compressionSpeed;
  force = std::max(force, 0.0f);

  grounded_ = true;
  extension_ = std::clamp(extension, 0.0f, travel);
  load_ = force;
  groundObject_ = ray.hitObject;
  hit_.point = FromBt(point);
  hit_.normal = FromBt(normal);
  hit_.force = force;
  hit_.collider = ColliderOf(ray.hitObject, ray.hitChild);
  ++bs.groundedWheels;

  if (b->isKinematic) return;
  btVector3 suspension = normal * force;
  rb->applyForce(suspension, point - rb->getCenterOfMassPosition());
  if (ground && !ground->isStaticOrKinematicObject()) {
    auto* g2 = const_cast<btRigidBody*>(ground);
    g2->applyForce(-suspension, point - g2->getCenterOfMassPosition());
    g2->activate(true);
  }
}

// The sideways curve at the slip angle atan2(lat, along), lat >= 0 and along >= 1: the angle is
// needed only between the curve's two points; outside them comparing its tangent will do.
float WheelCollider::SidewaysGrip(float lat, float along) {
  const WheelFrictionCurve& c = sidewaysFriction;
  auto tangent = [](float angle) {
    // The slip angle lies in [0, pi/2): a point at or past a right angle is never passed.
    if (angle < 0) return -std::numeric_limits<float>::infinity();
    if (angle >= 1.5707963f) return std::numeric_limits<float>::infinity();
    return std::tan(angle);
  };
  if (c.extremumSlip != tangentOf_[0]) tangent_[0] = tangent(tangentOf_[0] = c.extremumSlip);
  if (c.asymptoteSlip != tangentOf_[1]) tangent_[1] = tangent(tangentOf_[1] = c.asymptoteSlip);
  const float ratio = lat / along;
  float grip;
  if (ratio <= tangent_[0] || c.asymptoteSlip <= c.extremumSlip)
    grip = ratio <= tangent_[0] ? c.extremumValue : c.asymptoteValue;
  else if (ratio >= tangent_[1])
    grip = c.asymptoteValue;
  else
    return c.Evaluate(std::atan2(lat, along));
  return std::max(grip * c.stiffness, 0.0f);
}

// The tyre: grip along and across the rolling direction within one friction circle, and the
// wheel's spin.
void WheelCollider::Grip(const WheelStep& step) {
  Rigidbody* b;
  btRigidBody* rb = CarOf(*this, b);
  if (!rb || !rb->isActive()) return;
  const float dt = step.dt;
  const float r = std::max(radius, 0.01f);
  const float inertia = std::max(0.5f * mass * r * r, 0.01f);
  const float brake = std::max(brakeTorque, 0.0f);

  if (!grounded_ || b->isKinematic) {
    float omega = omega_ + motorTorque / inertia * dt;
    float loss = (brake + wheelDampingRate) / inertia * dt;
    omega = std::abs(omega) <= loss ? 0.0f : omega - std::copysign(loss, omega);
    omega_ = omega;
  } else {
    btVector3 n = ToBt(hit_.normal);
    btVector3 fw = ToBt(forwardWorld_);
    btVector3 f = fw - n * fw.dot(n);
    if (f.length2() < 1e-8f) f = ToBt(upWorld_).cross(n);  // wheel on its side
    f.normalize();
    btVector3 s = n.cross(f);  // to the wheel's right
    btVector3 contact = ToBt(hit_.point);
    btVector3 apply = contact + ToBt(upWorld_) * forceAppPointDistance;
    const btRigidBody* ground = btRigidBody::upcast(static_cast<const btCollisionObject*>(groundObject_));
    bool groundMoves = ground && !ground->isStaticOrKinematicObject();
    btVector3 groundVel = ground && !ground->isStaticObject()
                              ? ground->getVelocityInLocalPoint(contact - ground->getCenterOfMassPosition())
                              : btVector3(0, 0, 0);
    btVector3 relPoint = contact - rb->getCenterOfMassPosition();
    btVector3 v = rb->getVelocityInLocalPoint(relPoint) - groundVel;
    const float vLong = v.dot(f);
    const float vLat = v.dot(s);
    const float share = 1.0f / float(std::max(1, StateOf(*b).groundedWheels));
    const float mLong = EffectiveMass(rb, relPoint, f) * share;
    const float mLat = EffectiveMass(rb, relPoint, s) * share;
    const float load = load_;

    const float along = std::max(std::abs(vLong), 1.0f);
    const float slipX = (omega_ * r - vLong) / along;
    const float maxX = forwardFriction.Evaluate(std::abs(slipX)) * load;
    const float maxY = SidewaysGrip(std::abs(vLat), along) * load;

    // Drive pushes; brakes and rolling resistance resist motion but never more than it takes
    // to stop the wheel this step, so a car at rest stays at rest.
    const float drive = motorTorque / r;
    const float resist = brake / r + kRollingResistance * load;
    // Stopping also takes this wheel's share of the pull of gravity along the road, or a car
    // parked on a slope would creep by what gravity adds in each step.
    const btVector3 gravity = b->useGravity ? step.gravity : btVector3(0, 0, 0);
    const float stop = -vLong * mLong / dt - gravity.dot(f) * b->mass * share;
    float fx = drive + std::clamp(stop - drive, -resist, resist);
    float fy = -vLat * mLat / dt - gravity.dot(s) * b->mass * share;
    const float wantX = fx;

    // The friction circle (an ellipse when the two grips differ).
    float ex = maxX > 0 ? fx / maxX : (fx != 0 ? 1e9f : 0.0f);
    float ey = maxY > 0 ? fy / maxY : (fy != 0 ? 1e9f : 0.0f);
    float e = ex * ex + ey * ey;
    bool sliding = e > 1;
    if (sliding) {
      float k = 1.0f / std::sqrt(e);
      fx *= k;
      fy *= k;
      // A rim that turns faster or slower than the road past the grip's peak slides: the
      // tyre's force then lies along the way the contact patch slides over the road (the rim's
      // slip along, the sideways slip across), so the more the wheel spins (or locks) the
      // harder the road pushes back on its spin, whatever the torques ask for.
      const float rimSlip = omega_ * r - vLong;
      if (std::abs(slipX) > forwardFriction.extremumSlip && std::abs(rimSlip) > 0.05f) {
        const float len = std::sqrt(rimSlip * rimSlip + vLat * vLat);
        fx = maxX * rimSlip / len;
        fy = -maxY * vLat / len;
      }
    }
    btVector3 tyre = f * fx + s * fy;
    rb->applyForce(tyre, apply - rb->getCenterOfMassPosition());
    if (groundMoves) {
      auto* g2 = const_cast<btRigidBody*>(ground);
      g2->applyForce(-tyre, apply - g2->getCenterOfMassPosition());
      g2->activate(true);
    }

    if (sliding && std::abs(wantX - fx) > 1e-3f) {
      // The wheel turns by what drive, brake and the road's push leave over.
      float omega = omega_ + (motorTorque - fx * r) / inertia * dt;
      float lock = brake / inertia * dt;
      omega = std::abs(omega) <= lock ? 0.0f : omega - std::copysign(lock, omega);
      // Once a rim that was clearly slipping comes back to the road's speed the tyre grips
      // again (a rim that rolled last step is only behind the road's change since).
      const float rolling = vLong / r;
      if (std::abs(omega_ - rolling) * r > 0.5f && (omega - rolling) * (omega_ - rolling) < 0) omega = rolling;
      // A wheel on the ground spins at most as far past the road's speed as its grip curve
      // reaches: past the asymptote more spin buys nothing, and nothing else would stop it.
      // (Slower is fine down to locked: a braked wheel stands still.)
      const float most = std::max(forwardFriction.asymptoteSlip, 0.0f) * along / r;
      omega = std::clamp(omega, std::min(rolling, 0.0f) - most, std::max(rolling, 0.0f) + most);
      omega_ = omega;
    } else {
      omega_ = vLong / r;  // rolling with the road
    }
    hit_.forwardDir = FromBt(f);
    hit_.sidewaysDir = FromBt(s);
    hit_.forwardSlip = slipX;
    slipLat_ = vLat;
    slipAlong_ = along;
  }
  rpm_ = omega_ * 60.0f / (2.0f * 3.14159265f);
  spinDeg_ = std::fmod(spinDeg_ + glm::degrees(omega_ * dt), 360.0f);
}

}  // namespace engine
