// One physics step of a busy scene: 50 boxes sliding about a walled pen, 10 four-wheel cars
// driving circles, 200 static trigger volumes, on a large ground box. Once through our layer
// (objects, components, the scene's PhysicsWorld stepped the way the engine steps it) and once
// as the same bodies in bare Bullet, with the cars' wheels written out by hand.
//
// The bare wheels cast their rays with the same exact ray helper our layer uses, so the ratio
// is the cost of the layer itself; the counter bare_stock_rays_ms shows the bare scene with
// Bullet's own ray test (slower, and millimetres off on the large ground box) for comparison.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/figures.h"
#include "engine/backend/headless/HeadlessBackend.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/physics/ExactRay.h"

namespace {

constexpr float kDt = 0.02f;
// Both builders loop over these counts and place things by index, so a new count changes both
// sides together. The layouts assume their size: 50 boxes make 5 rows of 10 inside the pen, and
// 200 triggers make 10 rows of 20.
constexpr int kBoxes = 50, kCars = 10, kTriggers = 200;
// Each benchmark iteration is one episode from a fresh scene: warm-up steps untimed, then the
// measured steps, so every run times the same stretch of the same simulation.
constexpr int kWarmupSteps = 100;
// 200 steps of 0.02 s are 4 s of simulated time. BM_PhysicsStep also divides by this count to get
// its per-step figures.
constexpr int kMeasuredSteps = 200;
constexpr float kCarSpeed = 8;  // m/s the drivers hold
constexpr float kSteer = 12;    // degrees

using engine::Vec3;

// The layout both sides build.
Vec3 BoxStart(int i) { return {-15.0f + 3.0f * float(i % 10), 0.5f, -6.0f + 3.0f * float(i / 10)}; }
// Fixed functions of the index rather than random numbers, so each episode on either side starts
// from identical velocities, at most 6 m/s along each axis.
Vec3 BoxVelocity(int i) { return {std::sin(float(i) * 1.7f) * 6, 0, std::cos(float(i) * 2.3f) * 6}; }
Vec3 CarStart(int i) { return {-90.0f + 20.0f * float(i), 0.5f, 60}; }
// Columns run from x = -95 to 95 and rows from z = 40 to 76. The cars start at z = 60 between two
// columns, so their circles take them through the volumes.
Vec3 TriggerAt(int i) { return {-95.0f + 10.0f * float(i % 20), 1, 40.0f + 4.0f * float(i / 20)}; }
// The order matters: the first two are the front pair (z = 1.3), and both drivers steer wheels 0
// and 1.
const Vec3 kWheelMounts[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
struct Wall {
  // Centre and full extents; the bare side halves the size because btBoxShape takes half extents.
  Vec3 at, size;
};
const Wall kWalls[4] = {{{0, 1, -20}, {40, 2, 1}}, {{0, 1, 20}, {40, 2, 1}}, {{-20, 1, 0}, {1, 2, 40}}, {{20, 1, 0}, {1, 2, 40}}};

// ---- our layer -----------------------------------------------------------------------------

// Holds a steady speed on a circle, as a game's driver would from its physics step.
class CircleDriver : public engine::Component {
 public:
  // BuildScene fills in both fields. They are used unchecked, so the body and at least two wheels
  // must be set before the first physics step.
  engine::Rigidbody* body = nullptr;
  std::vector<engine::WheelCollider*> wheels;
  void OnPhysicsStep() override {
    // Full torque below the target speed and none above it. Nothing brakes, so the speed hovers
    // around kCarSpeed.
    float torque = glm::length(body->velocity()) < kCarSpeed ? 250.0f : 0.0f;
    for (auto* w : wheels) w->motorTorque = torque;
    wheels[0]->steerAngle = wheels[1]->steerAngle = kSteer;
  }
};

void BuildScene(engine::Scene& s) {
  auto* ground = s.CreateObject("Ground");
  ground->transform().SetPosition({0, -0.5f, 0});
  // 1 m thick and centred at y = -0.5, so its top is at y = 0, where the 1 m boxes centred at 0.5
  // just touch it. Friction stays at the collider's default here while BareWorld passes 0.6, so
  // the two have to be kept equal.
  ground->AddComponent<engine::BoxCollider>()->size = {1000, 1, 1000};
  for (const Wall& w : kWalls) {
    auto* o = s.CreateObject("Wall");
    o->transform().SetPosition(w.at);
    auto* c = o->AddComponent<engine::BoxCollider>();
    c->size = w.size;
    // Without friction and with full bounce the boxes keep sliding and colliding instead of coming
    // to rest, which keeps the load steady over the measured steps.
    c->friction = 0;
    c->bounciness = 1;
  }
  for (int i = 0; i < kBoxes; ++i) {
    auto* o = s.CreateObject("Box");
    o->transform().SetPosition(BoxStart(i));
    auto* rb = o->AddComponent<engine::Rigidbody>();
    rb->mass = 10;
    rb->angularDrag = 0;
    rb->constraints = engine::RigidbodyConstraints::FreezeRotation;
    auto* c = o->AddComponent<engine::BoxCollider>();
    c->friction = 0;
    c->bounciness = 1;
    rb->SetVelocity(BoxVelocity(i));
  }
  for (int i = 0; i < kCars; ++i) {
    auto* car = s.CreateObject("Car");
    car->transform().SetPosition(CarStart(i));
    auto* rb = car->AddComponent<engine::Rigidbody>();
    rb->mass = 1200;
    auto* shell = car->AddComponent<engine::BoxCollider>();
    shell->size = {1.8f, 0.6f, 4.2f};
    shell->center = {0, 0.4f, 0};
    // Keeps the centre of mass at the car's origin although the shell sits 0.4 higher, as in the
    // bare car, whose compound shape is offset from the body's origin by the same amount.
    rb->SetCenterOfMass({0, 0, 0});
    auto* driver = car->AddComponent<CircleDriver>();
    driver->body = rb;
    for (const Vec3& m : kWheelMounts) {
      auto* o = s.CreateObject("Wheel", car);
      o->transform().SetLocalPosition(m);
      auto* w = o->AddComponent<engine::WheelCollider>();
      w->radius = 0.35f;
      driver->wheels.push_back(w);
    }
  }
  for (int i = 0; i < kTriggers; ++i) {
    auto* o = s.CreateObject("Zone");
    o->transform().SetPosition(TriggerAt(i));
    auto* c = o->AddComponent<engine::BoxCollider>();
    c->size = {2, 2, 2};
    c->isTrigger = true;
  }
}

// The engine's physics step: every component's physics-step call, then the scene's systems.
void EngineStep(engine::Scene& scene) {
  // Components go first, so the torque and steering CircleDriver sets are in place when the
  // physics system steps.
  for (engine::Component* c : scene.components())
    if (c->isActiveAndEnabled()) c->OnPhysicsStep();
  for (auto& sys : scene.systems()) sys->PhysicsStep(kDt);
}

// One episode through our layer; returns the nanoseconds of its measured steps.
double LayerEpisode(size_t& bodies, size_t& colliders) {
  auto e = std::make_unique<engine::Engine>();
  // Declared after the engine it refers to, so it is destroyed first. No frame is run through it;
  // the steps are driven directly by EngineStep.
  auto runner = std::make_unique<engine::HeadlessRunner>(*e);
  engine::SceneManager::Register("BenchPhysics", 0, BuildScene);
  engine::SceneManager::LoadScene("BenchPhysics");
  engine::Scene& scene = e->activeScene();
  for (int i = 0; i < kWarmupSteps; ++i) EngineStep(scene);
  // Building the scene and warming up lie before this clock reading, and reading the counts and
  // tearing down lie after the second, so the time holds steps alone.
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kMeasuredSteps; ++i) EngineStep(scene);
  auto t1 = std::chrono::steady_clock::now();
  auto* world = scene.GetSystem<engine::PhysicsWorld>();
  bodies = world->bodyCount();
  colliders = world->colliderCount();
  return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

// ---- bare Bullet ---------------------------------------------------------------------------

btVector3 Bt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }

struct BareWheel {
  btVector3 mount;  // in the body's frame
  float omega = 0;
};
struct BareCar {
  // Not owned here: the body is deleted by ~BareWorld through the world's object list, so copying
  // a BareCar is harmless.
  btRigidBody* body;
  BareWheel wheels[4];
};

// The wheel's ray, ignoring its own car and trigger volumes.
struct BareWheelRay : engine::ExactRay {
  BareWheelRay(const btVector3& from, const btVector3& to, const btCollisionObject* self)
      : ExactRay(from, to, true), self(self) {}
  const btCollisionObject* self;
  bool AcceptObject(const btCollisionObject* o) override { return o != self && o->hasContactResponse(); }
};
struct StockWheelRay : btCollisionWorld::ClosestRayResultCallback {
  StockWheelRay(const btVector3& from, const btVector3& to, const btCollisionObject* self)
      : ClosestRayResultCallback(from, to), self(self) {}
  const btCollisionObject* self;
  // Bullet asks this before testing an object's shape. The base filter alone would let triggers
  // through, as their mask includes the ray's default group, hence the contact response test. The
  // ray starts inside the car's own shell (0.35 above the origin, the shell spanning 0.1 to 0.7),
  // hence the test against self.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return o != self && o->hasContactResponse() && ClosestRayResultCallback::needsCollision(proxy);
  }
};

class BareWorld {
 public:
  explicit BareWorld(bool stockRays) : stockRays_(stockRays), dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &solver_, &config_) {
    world_.setGravity(btVector3(0, -9.81f, 0));
    // Bullet then refreshes bounding boxes for active objects only, which spares the 205 static
    // ones set to sleeping in Static.
    world_.setForceUpdateAllAabbs(false);
    ground_ = Shape(new btBoxShape(btVector3(500, 0.5f, 500)));
    Static(ground_, btVector3(0, -0.5f, 0), 0.6f, 0, false);
    // Bullet multiplies the two surfaces' values: box against wall gives restitution 1 x 1 = 1, a
    // full rebound, while box against ground gives 1 x 0 = 0, so boxes do not hop.
    for (const Wall& w : kWalls) Static(Shape(new btBoxShape(Bt(w.size * 0.5f))), Bt(w.at), 0, 1, false);
    // One shape serves all the boxes; Bullet bodies only point at their shape.
    btCollisionShape* box = Shape(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)));
    for (int i = 0; i < kBoxes; ++i) {
      btVector3 inertia;
      box->calculateLocalInertia(10, inertia);
      btRigidBody::btRigidBodyConstructionInfo info(10, nullptr, box, inertia);
      // Used as the starting pose because the motion state passed above is null.
      info.m_startWorldTransform.setIdentity();
      info.m_startWorldTransform.setOrigin(Bt(BoxStart(i)));
      info.m_friction = 0;
      info.m_restitution = 1;
      auto* rb = Body(info);
      // The counterpart of FreezeRotation: torques no longer turn the box, so it slides flat.
      rb->setAngularFactor(btVector3(0, 0, 0));
      rb->setLinearVelocity(Bt(BoxVelocity(i)));
      world_.addRigidBody(rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    }
    // The compound gives the shell its 0.4 offset from the body's origin. It does not own its
    // child, so both go into shapes_.
    auto* shell = new btCompoundShape(false, 1);
    btTransform offset;
    offset.setIdentity();
    offset.setOrigin(btVector3(0, 0.4f, 0));
    shell->addChildShape(offset, Shape(new btBoxShape(btVector3(0.9f, 0.3f, 2.1f))));
    Shape(shell);
    for (int i = 0; i < kCars; ++i) {
      btVector3 inertia;
      shell->calculateLocalInertia(1200, inertia);
      btRigidBody::btRigidBodyConstructionInfo info(1200, nullptr, shell, inertia);
      info.m_startWorldTransform.setIdentity();
      info.m_startWorldTransform.setOrigin(Bt(CarStart(i)));
      info.m_angularDamping = 0.05f;
      BareCar car{Body(info), {}};
      for (int k = 0; k < 4; ++k) car.wheels[k].mount = Bt(kWheelMounts[k]);
      world_.addRigidBody(car.body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
      cars_.push_back(car);
    }
    btCollisionShape* zone = Shape(new btBoxShape(btVector3(1, 1, 1)));
    for (int i = 0; i < kTriggers; ++i) Static(zone, Bt(TriggerAt(i)), 0, 0, true);
  }
  ~BareWorld() {
    // Runs from the end because removal moves the last object into the freed slot; going forward
    // would skip objects. This has to happen before the members go, since the objects still point
    // at shapes_ and the world.
    for (int i = world_.getNumCollisionObjects() - 1; i >= 0; --i) {
      btCollisionObject* obj = world_.getCollisionObjectArray()[i];
      world_.removeCollisionObject(obj);
      delete obj;
    }
  }

  void Step() {
    for (BareCar& car : cars_) Drive(car);
    // Zero substeps makes Bullet take exactly one step of kDt, with no time accumulated or
    // interpolated. Bullet clears the applied forces afterwards, so Drive must apply them anew
    // before each step.
    world_.stepSimulation(kDt, 0, kDt);
  }

 private:
  btCollisionShape* Shape(btCollisionShape* s) {
    shapes_.emplace_back(s);
    return s;
  }
  // The caller must add the body to the world, because the destructor deletes only what the world
  // lists. The thresholds are below Bullet's defaults, so a body has to be nearly still before it
  // may sleep.
  btRigidBody* Body(const btRigidBody::btRigidBodyConstructionInfo& info) {
    auto* rb = new btRigidBody(info);
    rb->setSleepingThresholds(0.1f, 0.1f);
    return rb;
  }
  void Static(btCollisionShape* shape, const btVector3& at, float friction, float restitution, bool trigger) {
    auto* obj = new btCollisionObject();
    obj->setCollisionShape(shape);
    obj->getWorldTransform().setOrigin(at);
    obj->setFriction(friction);
    obj->setRestitution(restitution);
    int flags = btCollisionObject::CF_STATIC_OBJECT | (trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0);
    obj->setCollisionFlags(flags);
    // A pair needs each side's mask to accept the other's group. Triggers therefore pair with
    // moving bodies but not with each other or with static objects, and static objects do not pair
    // among themselves.
    if (trigger)
      world_.addCollisionObject(obj, btBroadphaseProxy::SensorTrigger,
                                btBroadphaseProxy::DefaultFilter | btBroadphaseProxy::KinematicFilter);
    else
      world_.addCollisionObject(obj, btBroadphaseProxy::StaticFilter,
                                btBroadphaseProxy::DefaultFilter | btBroadphaseProxy::SensorTrigger);
    // A new collision object counts as active; marked as sleeping, it is left out of the per-step
    // bounding box update. That is sound only because these objects never move after being added.
    obj->setActivationState(ISLAND_SLEEPING);
  }

  // The three outputs are written only when the result is true.
  bool CastRay(const btRigidBody* self, const btVector3& from, const btVector3& to, float& distance, btVector3& point,
               btVector3& normal) {
    if (stockRays_) {
      StockWheelRay ray(from, to, self);
      world_.rayTest(from, to, ray);
      if (!ray.hasHit()) return false;
      // Bullet reports a fraction of the ray, turned into metres here to match the exact ray's
      // distance.
      distance = ray.m_closestHitFraction * (to - from).length();
      point = ray.m_hitPointWorld;
      normal = ray.m_hitNormalWorld;
      return true;
    }
    BareWheelRay ray(from, to, self);
    ray.Cast(broadphase_);
    if (!ray.hasHit()) return false;
    distance = ray.distance;
    point = from + ray.direction * ray.distance;
    normal = ray.normal;
    return true;
  }

  // The same suspension and tyre rules as the WheelCollider, written plainly.
  void Drive(BareCar& car) {
    btRigidBody* rb = car.body;
    float torque = rb->getLinearVelocity().length() < kCarSpeed ? 250.0f : 0.0f;
    // Waking comes before the check below: a car that is too slow is always driven, while one that
    // coasts may stay asleep and is skipped.
    if (torque != 0) rb->activate(true);
    if (!rb->isActive()) return;
    const btTransform& t = rb->getWorldTransform();
    btVector3 up = t.getBasis().getColumn(1);
    const float radius = 0.35f, travel = 0.3f, mass = 1200, g = 9.81f;
    btVector3 contact[4], normal[4];
    float load[4];
    int grounded = 0;
    for (int k = 0; k < 4; ++k) {
      btVector3 mount = t * car.wheels[k].mount;
      // The ray runs from one radius above the mount to the tyre's lowest point at full droop:
      // 0.35 + 0.3 + 0.35 = 1 m.
      btVector3 from = mount + up * radius, to = mount - up * (travel + radius);
      load[k] = 0;
      float distance;
      if (!CastRay(rb, from, to, distance, contact[k], normal[k])) continue;
      // Travel used up by the ground: a distance of 1 m gives 0, 0.85 gives 0.15 and 0.7 gives the
      // full 0.3.
      float compression = travel - (distance - 2 * radius);
      btVector3 rel = contact[k] - rb->getCenterOfMassPosition();
      float speed = -rb->getVelocityInLocalPoint(rel).dot(up);
      // At 0.15 compression and no vertical speed the wheel carries a quarter of the weight, 300 x
      // 9.81 = 2943 N; 0.02 more adds 700 N. Speed is positive while the car sinks, so the damper
      // resists motion both ways. The floor of 0 keeps the suspension from pulling the car down.
      load[k] = std::max(0.0f, mass / 4 * g + 35000 * (compression - 0.15f) + 4500 * speed);
      rb->applyForce(normal[k] * load[k], rel);
      ++grounded;
    }
    // A second pass, since each wheel's share needs the final grounded count. Forces do not change
    // velocities until the world steps, so the velocities read here are unaffected by the first
    // pass.
    for (int k = 0; k < 4; ++k) {
      // Also skips wheels whose ray missed, whose contact and normal were never set.
      if (load[k] <= 0) continue;
      btVector3 fw = t.getBasis().getColumn(2);
      if (k < 2) fw = fw.rotate(up, kSteer * 3.14159265f / 180);
      btVector3 f = (fw - normal[k] * fw.dot(normal[k])).normalized();
      btVector3 s = normal[k].cross(f);
      btVector3 rel = contact[k] - rb->getCenterOfMassPosition();
      btVector3 v = rb->getVelocityInLocalPoint(rel);
      float share = 1.0f / float(grounded);
      // The mass felt at the contact along d, counting the body's resistance to turning, split
      // among the grounded wheels so that together they do not overcorrect. Through the centre of
      // mass with four wheels it is 1200 / 4 = 300 kg.
      auto effective = [&](const btVector3& d) {
        btVector3 rxd = rel.cross(d);
        return share / (rb->getInvMass() + rxd.dot(rb->getInvInertiaTensorWorld() * rxd));
      };
      float drive = torque / radius, resist = 0.015f * load[k];
      // The force that would bring the contact's forward speed to zero within this step and hold
      // against gravity on a slope.
      float stop = -v.dot(f) * effective(f) / kDt - world_.getGravity().dot(f) * mass * share;
      // Rolling resistance can slow the wheel to a stop but not push it backwards. Driving forward
      // at 2943 N load, 250 / 0.35 = 714 N less the 44 N limit leaves 670 N.
      float fx = drive + std::clamp(stop - drive, -resist, resist);
      float fy = -v.dot(s) * effective(s) / kDt - world_.getGravity().dot(s) * mass * share;
      // The tyre's grip equals its load in any direction. With load 2943, fx 670 and fy 4000, e is
      // about 1.9, and dividing both by its root, 1.38, leaves about 486 and 2903, whose combined
      // length is the load again.
      float e = (fx * fx + fy * fy) / (load[k] * load[k]);
      if (e > 1) {
        fx /= std::sqrt(e);
        fy /= std::sqrt(e);
      }
      rb->applyForce(f * fx + s * fy, rel);
      car.wheels[k].omega = v.dot(f) / radius;
    }
  }

  bool stockRays_;
  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  // Must stay declared after the four members above: it is built from their addresses and has to
  // be destroyed before them.
  btDiscreteDynamicsWorld world_;
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  btCollisionShape* ground_ = nullptr;
  std::vector<BareCar> cars_;
};

double BareEpisode(bool stockRays) {
  auto world = std::make_unique<BareWorld>(stockRays);
  for (int i = 0; i < kWarmupSteps; ++i) world->Step();
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kMeasuredSteps; ++i) world->Step();
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

// Episodes of both sides taken in turn, so that a busy machine slows both alike.
void BM_PhysicsStep(benchmark::State& state) {
  engine::Log::SetConsole(false);
  double layer = 0, bare = 0, stock = 0;
  size_t bodies = 0, colliders = 0;
  int episodes = 0;
  for (auto _ : state) {
    // The order alternates so that neither side always runs first; the stock-ray episode comes
    // last and does not enter the ratio.
    if (episodes % 2 == 0) {
      layer += LayerEpisode(bodies, colliders);
      bare += BareEpisode(false);
    } else {
      bare += BareEpisode(false);
      layer += LayerEpisode(bodies, colliders);
    }
    stock += BareEpisode(true);
    ++episodes;
  }
  // The figures come from these counters, because the library's own time per iteration also covers
  // set-up, warm-up and all three episodes.
  const double steps = double(episodes) * kMeasuredSteps;
  state.counters["layer_ms"] = layer / steps / 1e6;
  state.counters["bare_ms"] = bare / steps / 1e6;
  state.counters["bare_stock_rays_ms"] = stock / steps / 1e6;
  state.counters["ratio"] = layer / bare;
  state.counters["bodies"] = double(bodies);
  state.counters["colliders"] = double(colliders);
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMillisecond)->MinTime(8.0);

// The library builds this name from the function and its MinTime, so changing the 8.0 above means
// changing this string too, or the lookups find no such run.
constexpr const char* kRun = "BM_PhysicsStep/min_time:8.000";
const bool figures = [] {
  bench::Figure("physics.step_ms", "ms", "at most 1", [](const bench::Results& r) {
    return bench::Get(r, kRun).counters.at("layer_ms");
  });
  bench::Figure("physics.overhead_ratio", "x", "at most 1.25", [](const bench::Results& r) {
    return bench::Get(r, kRun).counters.at("ratio");  // our layer / bare Bullet, same bodies
  });
  return true;
}();

}  // namespace

DRIVE_BENCH_MAIN()
