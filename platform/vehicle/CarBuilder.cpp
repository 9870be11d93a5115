/*
 * Assembles a car from scene objects and components: a rigid body, a box collider, four wheel
 * colliders that pose the wheel models, and optionally a controller, engine sound and lamps.
 * BuildCar derives a CarRig from a few overall sizes, creates the visible boxes and wheel anchors,
 * then hands the root to AddCarRig. AddCarRig looks the anchors up by name, so they must be in
 * place before it runs. Offsets are in the root's frame, with x to the right and z forward.
 */
#include "platform/vehicle/CarBuilder.h"

#include <cmath>
#include <memory>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/BlobShadow.h"
#include "engine/render/MeshRenderer.h"
#include "platform/vehicle/EngineSound.h"
#include "platform/vehicle/VehicleLights.h"
#include "platform/vehicle/VehicleWheel.h"

namespace platform {

using engine::Color;
using engine::Object;
using engine::Vec3;

namespace {

// The order is a contract: even indices are left, odd ones right, and the first two are front. The
// wheel loops derive positions from the index, and AddCarRig hands wheels[0] to wheels[3] to the
// controller in this order.
constexpr const char* kCorners[4] = {"FL", "FR", "RL", "RR"};

// The size becomes the object's local scale, so a child hung under a box would be stretched with
// it. Callers therefore parent boxes to unscaled objects such as the car root or a wheel anchor.
Object* Box(engine::Scene& s, const std::string& name, Object* parent, Vec3 at, Vec3 size, std::shared_ptr<engine::Material> m,
            const char* mesh = "box") {
  Object* o = s.CreateObject(name, parent);
  o->transform().SetLocalPosition(at);
  o->transform().SetLocalScale(size);
  auto* r = o->AddComponent<engine::MeshRenderer>();
  r->mesh = mesh;
  r->sharedMaterials = {std::move(m)};
  return o;
}

// Lamps the controller switches: small glowing plates at the body's corners, off until asked.
void AddLamps(Object& car, const CarRig& rig) {
  engine::Scene& s = car.scene();
  Object* lamps = s.CreateObject("Lights", &car);
  auto lamp = [&](const char* name, Vec3 at, Color c) {
    Object* o = Box(s, name, lamps, at, {0.32f, 0.12f, 0.05f}, std::make_shared<engine::Material>(name, c));
    o->SetActive(false);
    return engine::Ref<Object>(o);
  };
  const Vec3 half = rig.bodySize * 0.5f;
  // Each plate is centred 0.01 beyond the body's face and is 0.05 deep, so it sticks out 0.035 and
  // isn't buried in the body. With the default rig, fz is 2.11 and rz is -2.11.
  const float fz = rig.bodyCenter.z + half.z + 0.01f, rz = rig.bodyCenter.z - half.z - 0.01f;
  // Lamps sit 0.45 above the body's underside, or at 45% of its height on a low body. A body 0.6
  // high gets 0.27, which keeps the plates on its face.
  const float y = rig.bodyCenter.y - half.y + std::min(0.45f, rig.bodySize.y * 0.45f), x = half.x - 0.3f;
  auto* l = car.AddComponent<VehicleLights>();
  l->lowBeams = {lamp("LowBeam L", {-x, y, fz}, {1, 0.97f, 0.8f, 1}), lamp("LowBeam R", {x, y, fz}, {1, 0.97f, 0.8f, 1})};
  l->highBeams = {lamp("HighBeam L", {-x, y + 0.14f, fz}, {0.9f, 0.95f, 1, 1}), lamp("HighBeam R", {x, y + 0.14f, fz}, {0.9f, 0.95f, 1, 1})};
  l->brakeLights = {lamp("Brake L", {-x, y, rz}, {1, 0.05f, 0.05f, 1}), lamp("Brake R", {x, y, rz}, {1, 0.05f, 0.05f, 1})};
  l->reverseLights = {lamp("Reverse", {0, y, rz}, {1, 1, 1, 1})};
  l->leftIndicators = {lamp("Indicator FL", {-x - 0.2f, y, fz}, {1, 0.55f, 0, 1}), lamp("Indicator RL", {-x - 0.2f, y, rz}, {1, 0.55f, 0, 1})};
  l->rightIndicators = {lamp("Indicator FR", {x + 0.2f, y, fz}, {1, 0.55f, 0, 1}), lamp("Indicator RR", {x + 0.2f, y, rz}, {1, 0.55f, 0, 1})};
}

}  // namespace

float FinalRatioFor(const VehicleController& c, float maxSpeed, float wheelRadius) {
  const float top = c.gearRatios.empty() ? 1.0f : c.gearRatios.back();
  // Converts km/h to wheel turns per minute: 220 km/h is 61.1 m/s, and a 0.34 m wheel covers 2.14
  // m a turn, giving about 1716 rpm. The lower limits on speed and radius keep the divisor away
  // from zero.
  const float wheelRpm = std::max(maxSpeed, 60.0f) / 3.6f / (2 * 3.14159265f * std::max(wheelRadius, 0.1f)) * 60;
  // Aims for 94% of maximum rpm at top speed. With a 7000 rpm engine and a top gear of 0.8, 6580 /
  // (1716 * 0.8) gives about 4.8. For slow cars the upper limit decides: at 60 km/h the same
  // engine would want about 17.6 and gets 6.
  return std::clamp(c.maxEngineRPM * 0.94f / (wheelRpm * top), 2.0f, 6.0f);
}

VehicleController* AddCarRig(Object& car, const CarRig& rig) {
  engine::Scene& s = car.scene();
  auto* body = car.AddComponent<engine::Rigidbody>();
  body->mass = rig.mass;
  Object* holder = s.CreateObject(rig.colliderName.empty() ? std::string("Collider") : rig.colliderName, &car);
  holder->SetTag("Player");
  auto* shell = holder->AddComponent<engine::BoxCollider>();
  shell->size = rig.bodySize;
  shell->center = rig.bodyCenter;
  // The wheels' mounts stand half their travel above the wheels' rest, so the car rests with
  // its root on the ground; the centre of mass a little above the axles keeps it on its wheels.
  const float mountY = rig.wheelRadius + rig.suspensionTravel * 0.5f;
  body->SetCenterOfMass({0, mountY + 0.05f, 0});
  // "its root on the ground": a soft patch of shade there, a little larger than the body.
  car.AddComponent<engine::BlobShadow>()->size = {rig.bodySize.x + 0.5f, rig.bodySize.z + 0.6f};

  Object* models = car.FindChild("Wheel Models");
  if (!models) models = s.CreateObject("Wheel Models", &car);
  Object* colliders = s.CreateObject("Wheels", &car);
  engine::WheelCollider* wheels[4];
  for (int i = 0; i < 4; ++i) {
    // With the default track of 1.5 and wheelbase of 2.6, FL lands at (-0.75, 1.3) and RR at
    // (0.75, -1.3) in x and z.
    const float x = (i % 2 == 0 ? -0.5f : 0.5f) * rig.track, z = (i < 2 ? 0.5f : -0.5f) * rig.wheelbase;
    Object* o = s.CreateObject(kCorners[i], colliders);
    o->transform().SetLocalPosition({x, mountY, z});
    auto* wheel = o->AddComponent<engine::WheelCollider>();
    wheel->radius = rig.wheelRadius;
    wheel->suspensionDistance = rig.suspensionTravel;
    // Spring and damper scale with the mass, so a heavier car keeps the same stiffness for its
    // weight: 1250 kg gives 37500 and 4500.
    wheel->spring = rig.mass * 30;
    wheel->damper = rig.mass * 3.6f;
    wheel->forwardFriction.stiffness = rig.grip;
    wheel->sidewaysFriction.stiffness = rig.grip;
    wheels[i] = wheel;
    // An anchor that already exists keeps its own position and whatever models hang under it. Only
    // a missing one is created, at wheel-centre height, so VehicleWheel has an object to pose even
    // on a car without wheel models.
    Object* anchor = models->FindChild(kCorners[i]);
    if (!anchor) {
      anchor = s.CreateObject(kCorners[i], models);
      anchor->transform().SetLocalPosition({x, rig.wheelRadius, z});
    }
    auto* vw = o->AddComponent<VehicleWheel>();
    vw->wheelCollider = wheel;
    vw->wheelModel = anchor;
    vw->modelRotation = {0, 0, 0};
  }

  VehicleController* c = nullptr;
  if (rig.controller) {
    c = car.AddComponent<VehicleController>();
    c->frontLeftWheel = wheels[0];
    c->frontRightWheel = wheels[1];
    c->rearLeftWheel = wheels[2];
    c->rearRightWheel = wheels[3];
    c->wheelDrive = rig.drive;
    c->engineTorque = rig.engineTorque;
    c->maxSpeed = rig.maxSpeed;
    c->brakeTorque = rig.brakeTorque;
    // Zero or a negative ratio leaves the controller's own value alone.
    if (rig.finalRatio > 0) c->finalRatio = rig.finalRatio;
    c->hoodView = rig.hoodView;
    // Sound is nested under the controller because EngineSound reads rpm and pedals from it each
    // frame and does nothing without one. Lamps don't depend on it.
    if (rig.sound) {
      car.AddComponent<EngineSound>();
      car.AddComponent<EngineSoundSwitcher>();
    }
  }
  if (rig.lights) AddLamps(car, rig);
  return c;
}

Object* BuildCar(engine::Scene& s, const CarBuild& build, Object* parent) {
  Object* car = s.CreateObject(build.name, parent);
  car->transform().SetPosition(build.position);
  car->transform().SetRotation(engine::AngleAxis(build.yaw, engine::kUp));

  CarRig rig;
  rig.mass = build.mass;
  rig.wheelRadius = build.wheelRadius;
  // The wheel centres sit 0.08 inside each side of the body and 0.8 in from each end; the default
  // 1.8 by 4.2 body gives a track of 1.64 and a wheelbase of 2.6.
  rig.track = build.size.x - 0.16f;
  rig.wheelbase = build.size.z - 1.6f;
  // Must stay the same formula as the mount height in AddCarRig, or body and wheels drift apart.
  // The travel is CarRig's default, since CarBuild has none: 0.34 + 0.125 = 0.465.
  const float mountY = rig.wheelRadius + rig.suspensionTravel * 0.5f;
  rig.bodySize = build.size;
  rig.bodyCenter = {0, mountY + 0.45f, 0};
  rig.controller = build.controller;
  rig.sound = build.sound;
  rig.lights = build.lights;
  rig.colliderName = build.colliderName;
  // Puts the eye just ahead of the cabin box so the glass doesn't fill the view. By default the
  // eye is at z = 0.8, while the cabin's front face is at -0.25 + 1.008 = 0.758.
  rig.hoodView = rig.bodyCenter + Vec3(0, build.size.y * 0.5f + 0.35f, build.size.z * 0.5f - 1.3f);

  const Vec3 sz = build.size;
  auto paint = std::make_shared<engine::Material>(build.name + " Paint", build.paint);
  Object* bodyModel = Box(s, "Body", car, rig.bodyCenter, sz, paint);
  bodyModel->SetTag("ColorBody");
  Box(s, "Cabin", car, rig.bodyCenter + Vec3(0, sz.y * 0.5f + 0.25f, -0.25f), {sz.x * 0.86f, 0.5f, sz.z * 0.48f},
      std::make_shared<engine::Material>("Car Glass", Color{0.15f, 0.2f, 0.26f, 1}));
  Object* models = s.CreateObject("Wheel Models", car);
  auto tyre = std::make_shared<engine::Material>("Tyre", Color{0.07f, 0.07f, 0.07f, 1});
  for (int i = 0; i < 4; ++i) {
    const float x = (i % 2 == 0 ? -0.5f : 0.5f) * rig.track, z = (i < 2 ? 0.5f : -0.5f) * rig.wheelbase;
    Object* anchor = s.CreateObject(kCorners[i], models);
    anchor->transform().SetLocalPosition({x, rig.wheelRadius, z});
    Object* model = Box(s, "Tyre", anchor, {0, 0, 0}, {build.wheelRadius * 2, 0.13f, build.wheelRadius * 2}, tyre, "cylinder");
    // Turns the cylinder's axis from y to x, along the axle. The turn is on the model and not the
    // anchor, because VehicleWheel poses the anchor and would overwrite it there.
    model->transform().SetLocalRotation(engine::AngleAxis(90, {0, 0, 1}));
  }
  AddCarRig(*car, rig);
  return car;
}

}  // namespace platform
