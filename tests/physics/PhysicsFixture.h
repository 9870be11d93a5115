#pragma once
// Scenes for the physics suite: ground, boxes, triggers, a four-wheel car, and a component that
// records the contact calls its object receives.
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ContactListener.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "tests/support/TestSupport.h"

namespace physicstest {

using engine::Vec3;

// Counts the contact calls of its object and remembers who they came from. Names are read
// inside the calls, so a freed collider handed out would show up under the address sanitizer.
struct ContactLog : engine::Component, engine::ContactListener {
  int enter = 0, stay = 0, exit = 0, collisionStay = 0;
  std::vector<std::string> exitedBy;
  std::string lastOther;
  Vec3 lastNormal{0, 0, 0};
  size_t lastContactCount = 0;
  void OnTriggerEnter(engine::Collider& o) override {
    ++enter;
    lastOther = o.object().name();
  }
  void OnTriggerStay(engine::Collider& o) override {
    ++stay;
    lastOther = o.object().name();
  }
  void OnTriggerExit(engine::Collider& o) override {
    ++exit;
    exitedBy.push_back(o.object().name());
  }
  void OnCollisionStay(const engine::Collision& c) override {
    ++collisionStay;
    lastOther = c.collider->object().name();
    lastContactCount = c.contacts.size();
    if (!c.contacts.empty()) lastNormal = c.contacts[0].normal;
  }
};

struct Car {
  engine::Object* root = nullptr;
  engine::Rigidbody* body = nullptr;
  engine::WheelCollider* fl = nullptr;
  engine::WheelCollider* fr = nullptr;
  engine::WheelCollider* rl = nullptr;
  engine::WheelCollider* rr = nullptr;
  std::vector<engine::WheelCollider*> all() const { return {fl, fr, rl, rr}; }
  void Drive(float torque) const {
    for (auto* w : all()) w->motorTorque = torque;
  }
  void Brake(float torque) const {
    for (auto* w : all()) w->brakeTorque = torque;
  }
  void Steer(float degrees) const {
    fl->steerAngle = degrees;
    fr->steerAngle = degrees;
  }
  float speedKmh() const { return glm::length(body->velocity()) * 3.6f; }
};

class PhysicsTest : public testsupport::EngineTest {
 protected:
  engine::Object* Ground(float halfSize = 200) {
    auto* g = scene().CreateObject("Ground");
    g->transform().SetPosition({0, -0.5f, 0});
    g->AddComponent<engine::BoxCollider>()->size = {halfSize * 2, 1, halfSize * 2};
    return g;
  }
  engine::Object* Box(const std::string& name, Vec3 at, Vec3 size = {1, 1, 1}, float mass = 1) {
    auto* o = scene().CreateObject(name);
    o->transform().SetPosition(at);
    o->AddComponent<engine::Rigidbody>()->mass = mass;
    o->AddComponent<engine::BoxCollider>()->size = size;
    return o;
  }
  engine::Object* Trigger(const std::string& name, Vec3 at, Vec3 size) {
    auto* o = scene().CreateObject(name);
    o->transform().SetPosition(at);
    auto* c = o->AddComponent<engine::BoxCollider>();
    c->size = size;
    c->isTrigger = true;
    return o;
  }
  // A 1200 kg box on four wheels of radius 0.35 m, standing on the ground facing +z.
  Car MakeCar(Vec3 at = {0, 0.5f, 0}) {
    Car car;
    car.root = scene().CreateObject("Car");
    car.root->transform().SetPosition(at);
    car.body = car.root->AddComponent<engine::Rigidbody>();
    car.body->mass = 1200;
    auto* shell = car.root->AddComponent<engine::BoxCollider>();
    shell->size = {1.8f, 0.6f, 4.2f};
    shell->center = {0, 0.4f, 0};
    car.body->SetCenterOfMass({0, 0, 0});
    auto wheel = [&](const char* name, Vec3 local) {
      auto* o = scene().CreateObject(name, car.root);
      o->transform().SetLocalPosition(local);
      auto* w = o->AddComponent<engine::WheelCollider>();
      w->radius = 0.35f;
      w->suspensionDistance = 0.3f;
      return w;
    };
    car.fl = wheel("FL", {-0.8f, 0, 1.3f});
    car.fr = wheel("FR", {0.8f, 0, 1.3f});
    car.rl = wheel("RL", {-0.8f, 0, -1.3f});
    car.rr = wheel("RR", {0.8f, 0, -1.3f});
    return car;
  }
  engine::PhysicsWorld& World() { return *scene().GetOrAddSystem<engine::PhysicsWorld>(); }
};

// Rim speed of a wheel in km/h from its revolutions, the way the game's drivers read speed.
inline float RimSpeedKmh(const engine::WheelCollider& w) { return w.radius * 2 * 3.14159265f * w.rpm() * 60 / 1000; }

}  // namespace physicstest
