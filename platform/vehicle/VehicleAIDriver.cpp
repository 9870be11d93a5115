#include "platform/vehicle/VehicleAIDriver.h"

#include <algorithm>
#include <cmath>

namespace platform {

using engine::Flat;
using engine::Vec3;

namespace {

// Angle in degrees between two horizontal directions, 0..180.
float BendDegrees(Vec3 a, Vec3 b) {
  a = Flat(a);
  b = Flat(b);
  float la = glm::length(a), lb = glm::length(b);
  if (la < 1e-3f || lb < 1e-3f) return 0;
  return glm::degrees(std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f)));
}

}  // namespace

void VehicleAIDriver::Describe(engine::Fields<VehicleAIDriver>& f) {
  f.Field("waypoints", &VehicleAIDriver::waypoints)
      .Field("targetSpeed", &VehicleAIDriver::targetSpeed)
      .Field("cornerSpeed", &VehicleAIDriver::cornerSpeed)
      .Field("lookAhead", &VehicleAIDriver::lookAhead)
      .Field("reachDistance", &VehicleAIDriver::reachDistance)
      .Field("currentWaypoint", &VehicleAIDriver::currentWaypoint);
}

void VehicleAIDriver::OnEnable() {
  controller_ = object().GetComponent<VehicleController>();
  if (!controller_) return;
  wasExternal_ = controller_->externalController;
  controller_->externalController = true;
}

void VehicleAIDriver::OnDisable() {
  if (VehicleController* c = controller_.Get()) {
    c->externalController = wasExternal_;
    c->gasInput = c->brakeInput = c->steerInput = c->handbrakeInput = c->boostInput = 0;
  }
}

void VehicleAIDriver::OnPhysicsStep() {
  VehicleController* c = controller_.Get();
  if (!c || !waypoints) return;
  waypoints->Waypoints(points_);
  const auto& points = points_;
  const int n = int(points.size());
  if (n < 2) {
    c->gasInput = 0;
    c->brakeInput = 1;
    return;
  }
  const Vec3 at = transform().position();
  auto P = [&](int i) { return points[size_t(((i % n) + n) % n)]->position(); };
  if (currentWaypoint < 0 || currentWaypoint >= n) {
    float best = 1e30f;
    for (int i = 0; i < n; ++i) {
      float d = glm::length(Flat(P(i) - at));
      if (d < best) best = d, currentWaypoint = i;
    }
  }
  // Passed: close enough, or beyond it along the way there.
  for (int guard = 0; guard < n; ++guard) {
    Vec3 target = P(currentWaypoint), from = P(currentWaypoint - 1);
    bool reached = glm::length(Flat(target - at)) < reachDistance || glm::dot(Flat(target - at), Flat(target - from)) < 0;
    if (!reached) break;
    currentWaypoint = (currentWaypoint + 1) % n;
  }

  // Steer at a point a little ahead along the line from the last waypoint to the next ones.
  const float kmh = c->forwardSpeed();
  float ahead = lookAhead + std::max(0.0f, kmh) / 3.6f * 0.35f;
  Vec3 from = P(currentWaypoint - 1), to = P(currentWaypoint);
  Vec3 seg = Flat(to - from);
  float segLen = std::max(glm::length(seg), 1e-3f);
  float s = std::clamp(glm::dot(Flat(at - from), seg) / segLen, 0.0f, segLen) + ahead;
  int k = currentWaypoint;
  for (int guard = 0; guard < n && s > segLen; ++guard) {
    s -= segLen;
    from = P(k);
    to = P(k + 1);
    ++k;
    seg = Flat(to - from);
    segLen = std::max(glm::length(seg), 1e-3f);
  }
  Vec3 aim = from + seg / segLen * std::min(s, segLen);
  Vec3 local = transform().InverseTransformPoint(aim);
  float angle = glm::degrees(std::atan2(local.x, std::max(local.z, 0.1f)));
  c->steerInput = std::clamp(angle / 25.0f, -1.0f, 1.0f);

  // Speed: slow enough for the next two bends, given the room left to brake.
  float wanted = targetSpeed;
  float room = glm::length(Flat(P(currentWaypoint) - at));
  for (int j = 0; j < 2; ++j) {
    int i = currentWaypoint + j;
    float bend = BendDegrees(P(i) - P(i - 1), P(i + 1) - P(i));
    float bendSpeed = targetSpeed + (cornerSpeed - targetSpeed) * std::clamp(bend / 90.0f, 0.0f, 1.5f);
    wanted = std::min(wanted, std::max(cornerSpeed * 0.5f, bendSpeed) + room * 1.2f);
    room += glm::length(Flat(P(i + 1) - P(i)));
  }
  float error = wanted - kmh;
  c->gasInput = std::clamp(error / 8.0f, 0.0f, 1.0f);
  c->brakeInput = error < -4 ? std::clamp(-error / 15.0f, 0.0f, 1.0f) : 0.0f;
  c->handbrakeInput = 0;
  c->boostInput = 0;
}

bool SetAutopilot(engine::Object& car, WaypointsContainer* container) {
  auto* controller = car.GetComponent<VehicleController>();
  if (!controller) return false;
  auto* driver = car.GetComponent<VehicleAIDriver>();
  if (!container) {
    if (driver) driver->SetEnabled(false);
    return true;
  }
  if (!driver) driver = car.AddComponent<VehicleAIDriver>();
  driver->waypoints = container;
  driver->currentWaypoint = -1;
  if (driver->enabled()) {
    driver->SetEnabled(false);  // start afresh on this course
  }
  driver->SetEnabled(true);
  return true;
}

}  // namespace platform
