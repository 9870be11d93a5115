#include "platform/vehicle/CarBuilder.h"

#include <memory>

#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/MeshRenderer.h"
#include "platform/vehicle/EngineSound.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/VehicleLights.h"
#include "platform/vehicle/VehicleWheel.h"

namespace platform {

using engine::Color;
using engine::Object;
using engine::Vec3;

namespace {

Object* Part(engine::Scene& s, const std::string& name, Object* parent, Vec3 at, Vec3 size, std::shared_ptr<engine::Material> m,
             const char* mesh = "box") {
  Object* o = s.CreateObject(name, parent);
  o->transform().SetLocalPosition(at);
  o->transform().SetLocalScale(size);
  auto* r = o->AddComponent<engine::MeshRenderer>();
  r->mesh = mesh;
  r->sharedMaterials = {std::move(m)};
  return o;
}

}  // namespace

Object* BuildCar(engine::Scene& s, const CarBuild& build, Object* parent) {
  Object* car = s.CreateObject(build.name, parent);
  car->transform().SetPosition(build.position);
  car->transform().SetRotation(engine::AngleAxis(build.yaw, engine::kUp));
  auto* body = car->AddComponent<engine::Rigidbody>();
  body->mass = build.mass;
  Object* shellHolder = car;
  if (!build.colliderName.empty()) shellHolder = s.CreateObject(build.colliderName, car);
  auto* shell = shellHolder->AddComponent<engine::BoxCollider>();
  shell->size = build.size;
  shell->center = {0, 0.45f, 0};
  // Low centre of mass: near the axles, so the box body does not roll over in bends.
  body->SetCenterOfMass({0, 0.05f, 0});

  const Vec3 sz = build.size;
  auto paint = std::make_shared<engine::Material>(build.name + " Paint", build.paint);
  Object* bodyModel = Part(s, "Body", car, {0, 0.45f, 0}, sz, paint);
  bodyModel->SetTag("ColorBody");
  Part(s, "Cabin", car, {0, 0.45f + sz.y * 0.5f + 0.25f, -0.25f}, {sz.x * 0.86f, 0.5f, sz.z * 0.48f},
       std::make_shared<engine::Material>("Car Glass", Color{0.15f, 0.2f, 0.26f, 1}));

  const float wx = sz.x * 0.5f - 0.08f, wz = sz.z * 0.5f - 0.8f;
  const struct {
    const char* name;
    Vec3 at;
  } kWheels[] = {{"FL", {-wx, 0, wz}}, {"FR", {wx, 0, wz}}, {"RL", {-wx, 0, -wz}}, {"RR", {wx, 0, -wz}}};
  Object* colliders = s.CreateObject("Wheels", car);
  Object* models = s.CreateObject("Wheel Models", car);
  auto tyre = std::make_shared<engine::Material>("Tyre", Color{0.07f, 0.07f, 0.07f, 1});
  engine::WheelCollider* wheels[4];
  int i = 0;
  for (const auto& w : kWheels) {
    Object* o = s.CreateObject(w.name, colliders);
    o->transform().SetLocalPosition(w.at);
    auto* wheel = o->AddComponent<engine::WheelCollider>();
    wheel->radius = build.wheelRadius;
    wheel->suspensionDistance = 0.25f;
    wheel->spring = build.mass * 30;
    wheel->damper = build.mass * 3.6f;
    wheels[i++] = wheel;
    Object* anchor = s.CreateObject(w.name, models);
    anchor->transform().SetLocalPosition(w.at);
    Object* model = Part(s, "Tyre", anchor, {0, 0, 0}, {build.wheelRadius * 2, 0.13f, build.wheelRadius * 2}, tyre, "cylinder");
    auto* vw = o->AddComponent<VehicleWheel>();
    vw->wheelCollider = wheel;
    vw->wheelModel = anchor;
    (void)model;
    model->transform().SetLocalRotation(engine::AngleAxis(90, {0, 0, 1}));
    vw->modelRotation = {0, 0, 0};
  }

  if (build.controller) {
    auto* c = car->AddComponent<VehicleController>();
    c->frontLeftWheel = wheels[0];
    c->frontRightWheel = wheels[1];
    c->rearLeftWheel = wheels[2];
    c->rearRightWheel = wheels[3];
    if (build.sound) {
      car->AddComponent<EngineSound>();
      car->AddComponent<EngineSoundSwitcher>();
    }
  }
  if (build.lights) {
    Object* lamps = s.CreateObject("Lights", car);
    auto lamp = [&](const char* name, Vec3 at, Color c) {
      Object* o = Part(s, name, lamps, at, {0.32f, 0.12f, 0.05f}, std::make_shared<engine::Material>(name, c));
      o->SetActive(false);
      return engine::Ref<Object>(o);
    };
    const float fz = sz.z * 0.5f + 0.01f, y = 0.55f, x = sz.x * 0.5f - 0.3f;
    auto* l = car->AddComponent<VehicleLights>();
    l->lowBeams = {lamp("LowBeam L", {-x, y, fz}, {1, 0.97f, 0.8f, 1}), lamp("LowBeam R", {x, y, fz}, {1, 0.97f, 0.8f, 1})};
    l->highBeams = {lamp("HighBeam L", {-x, y + 0.14f, fz}, {0.9f, 0.95f, 1, 1}), lamp("HighBeam R", {x, y + 0.14f, fz}, {0.9f, 0.95f, 1, 1})};
    l->brakeLights = {lamp("Brake L", {-x, y, -fz}, {1, 0.05f, 0.05f, 1}), lamp("Brake R", {x, y, -fz}, {1, 0.05f, 0.05f, 1})};
    l->reverseLights = {lamp("Reverse", {0, y, -fz}, {1, 1, 1, 1})};
    l->leftIndicators = {lamp("Indicator FL", {-x - 0.2f, y, fz}, {1, 0.55f, 0, 1}), lamp("Indicator RL", {-x - 0.2f, y, -fz}, {1, 0.55f, 0, 1})};
    l->rightIndicators = {lamp("Indicator FR", {x + 0.2f, y, fz}, {1, 0.55f, 0, 1}), lamp("Indicator RR", {x + 0.2f, y, -fz}, {1, 0.55f, 0, 1})};
  }
  return car;
}

}  // namespace platform
