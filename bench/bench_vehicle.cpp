// One physics step of the driving: one player car on its vehicle controller driven by the AI
// driver, with its engine sound, followed by the chase camera and shown on a HUD canvas (the
// dashboard's texts and bar); one race opponent on its waypoint follower; 30 traffic cars on a
// loop of lanes; nothing drawn. Once through our layers, and once as the same bodies (the same
// masses and box shapes, as compounds on the same centres of mass, with the same sleeping
// thresholds) stepped by bare Bullet with raycast wheels written out by hand (the same exact
// wheel ray our layer casts), so the ratio is the cost of our layers over the bare physics.
//
// What is measured on our side is whole engine frames of one fixed step each (Engine::Frame on
// the headless backend, which draws nothing): the engine's own call lists for OnPhysicsStep,
// OnFrame and OnLateFrame, the scene systems (the vehicle system, the physics world, the UI's
// canvas walk), the scheduler and the GUI passes, so also what the game does each frame besides
// the step: the camera, the HUD, the engine sound, posing the wheel models.
//
// Traffic at scale: the traffic step alone (its cars and the physics they drive) with 30 and
// with 300 cars on one large loop; the figure is the cost per car at 300 over that at 30, so it
// shows whether finding what is ahead and respawning grow with the number of cars.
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
#include "engine/physics/ExactRay.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/WheelCollider.h"
#include "game/events/AIControllerByOrvo.h"
#include "platform/traffic/TrafficSystem.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "platform/vehicle/CarBuilder.h"
#include "platform/vehicle/ChaseCamera.h"
#include "platform/vehicle/Dashboard.h"
#include "platform/vehicle/VehicleAIDriver.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/WaypointsContainer.h"

namespace {

using engine::Vec3;

constexpr float kDt = 0.02f;
constexpr int kTraffic = 30;
constexpr int kWarmupSteps = 150, kMeasuredSteps = 250;
constexpr float kHalf = 150, kLane = 4;

// The loop's centre line, every 15 m round a square with cut corners.
std::vector<Vec3> Loop() {
  std::vector<Vec3> out;
  const float c = 40;
  Vec3 corners[8] = {{c - kHalf, 0, kHalf}, {kHalf - c, 0, kHalf}, {kHalf, 0, kHalf - c}, {kHalf, 0, c - kHalf},
                     {kHalf - c, 0, -kHalf}, {c - kHalf, 0, -kHalf}, {-kHalf, 0, c - kHalf}, {-kHalf, 0, kHalf - c}};
  for (int i = 0; i < 8; ++i) {
    Vec3 a = corners[i], b = corners[(i + 1) % 8];
    int n = std::max(1, int(glm::length(b - a) / 15));
    for (int k = 0; k < n; ++k) out.push_back(a + (b - a) * (float(k) / float(n)));
  }
  return out;
}

void BuildScene(engine::Scene& s) {
  auto* ground = s.CreateObject("Ground");
  ground->transform().SetPosition({0, -0.5f, 0});
  ground->AddComponent<engine::BoxCollider>()->size = {1000, 1, 1000};
  const auto line = Loop();
  const size_t n = line.size();
  auto* points = s.CreateObject("AIPoints");
  auto* traffic = s.CreateObject("Traffic");
  std::vector<platform::TrafficNode*> with, against;
  for (size_t i = 0; i < n; ++i) {
    Vec3 d = line[(i + 1) % n] - line[i];
    float yaw = glm::degrees(std::atan2(d.x, d.z));
    auto* wp = s.CreateObject("Waypoint", points);
    wp->transform().SetPosition(line[i]);
    wp->transform().SetRotation(engine::AngleAxis(yaw, engine::kUp));
    Vec3 right = glm::normalize(glm::cross(engine::kUp, d));
    auto* a = s.CreateObject("Lane A", traffic);
    a->transform().SetPosition(line[i] + right * kLane);
    with.push_back(a->AddComponent<platform::TrafficNode>());
    auto* b = s.CreateObject("Lane B", traffic);
    b->transform().SetPosition(line[i] - right * kLane);
    against.push_back(b->AddComponent<platform::TrafficNode>());
  }
  for (size_t i = 0; i < n; ++i) {
    with[i]->next = {with[(i + 1) % n]};
    against[i]->next = {against[(i + n - 1) % n]};
  }
  auto* container = points->AddComponent<platform::WaypointsContainer>();

  platform::CarBuild player;
  player.name = "Player Car";
  player.position = line[2] + Vec3(0, 0.6f, 0);
  player.yaw = 90;
  engine::Object* car = platform::BuildCar(s, player);
  platform::SetAutopilot(*car, container);

  // The chase camera and the driving HUD: the dashboard on a canvas.
  auto* cam = s.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<engine::Camera>();
  cam->AddComponent<platform::ChaseCamera>()->SetPlayerCar(car);
  auto* hud = s.CreateObject("DriveCanvas");
  hud->AddComponent<engine::Canvas>();
  auto* dash = hud->AddComponent<platform::Dashboard>();
  auto text = [&](const char* name) {
    auto* o = s.CreateObject(name, hud);
    o->AddComponent<engine::RectTransform>();
    return o->AddComponent<engine::Text>();
  };
  dash->speedText = text("Speed");
  dash->gearText = text("Gear");
  dash->rpmText = text("Rpm");
  auto* bar = s.CreateObject("RpmBar", hud);
  bar->AddComponent<engine::RectTransform>();
  dash->rpmBar = bar->AddComponent<engine::Image>();
  dash->car = car->GetComponent<platform::VehicleController>();

  platform::CarBuild ai;
  ai.name = "AI Car";
  ai.position = line[5] + Vec3(0, 0.7f, 0);
  ai.yaw = 90;
  ai.controller = false;
  ai.sound = false;
  ai.mass = 1900;
  ai.wheelRadius = 0.4f;
  engine::Object* aiCar = platform::BuildCar(s, ai);
  auto* driver = aiCar->AddComponent<game::AIControllerByOrvo>();
  driver->AIPoints = container;
  driver->FL = aiCar->FindChild("Wheels/FL")->GetComponent<engine::WheelCollider>();
  driver->FR = aiCar->FindChild("Wheels/FR")->GetComponent<engine::WheelCollider>();
  driver->RL = aiCar->FindChild("Wheels/RL")->GetComponent<engine::WheelCollider>();
  driver->RR = aiCar->FindChild("Wheels/RR")->GetComponent<engine::WheelCollider>();
  driver->maxSpeed = 60;
  driver->currentWayPoint = 6;
  driver->isAwake = true;

  auto* system = traffic->AddComponent<platform::TrafficSystem>();
  system->carCount = kTraffic;
  system->spawnMaxDistance = 400;
  system->despawnDistance = 500;
  system->playerTransform = car;
  system->startOnAwake = true;
}

// Each car as our layer built it, in the frame of its centre of mass, for the bare side.
struct BareCar {
  btTransform at;          // the centre of mass, where the measured steps began
  float mass = 1250;
  btVector3 half{0.9f, 0.3f, 2.1f};  // the body box's half size
  btVector3 box{0, 0, 0};  // its centre from the centre of mass
  btVector3 mounts[4];     // the wheels' mounts from the centre of mass
  float radius = 0.34f, travel = 0.25f, spring = 0, damper = 0;
};
struct Layout {
  std::vector<BareCar> cars;
};

void TakeLayout(engine::Scene& scene, Layout& layout) {
  layout.cars.clear();
  for (auto* rb : scene.FindObjectsOfType<engine::Rigidbody>()) {
    auto* shell = rb->object().GetComponentInChildren<engine::BoxCollider>();
    auto wheels = rb->object().GetComponentsInChildren<engine::WheelCollider>();
    if (!shell || wheels.size() != 4) continue;
    BareCar c;
    const Vec3 com = rb->worldCenterOfMass();
    const engine::Quat q = rb->rotation();
    c.at.setIdentity();
    c.at.setOrigin(btVector3(com.x, com.y, com.z));
    c.at.setRotation(btQuaternion(q.x, q.y, q.z, q.w));
    c.mass = rb->mass;
    const Vec3 size = shell->size.get();
    c.half = btVector3(size.x, size.y, size.z) * 0.5f;
    const engine::Transform& root = rb->object().transform();
    const Vec3 boxAt = root.InverseTransformPoint(shell->transform().TransformPoint(shell->center.get())) - rb->centerOfMass();
    c.box = btVector3(boxAt.x, boxAt.y, boxAt.z);
    for (int k = 0; k < 4; ++k) {
      const Vec3 m = root.InverseTransformPoint(wheels[size_t(k)]->transform().position()) - rb->centerOfMass();
      c.mounts[k] = btVector3(m.x, m.y, m.z);
    }
    c.radius = wheels[0]->radius;
    c.travel = wheels[0]->suspensionDistance;
    c.spring = wheels[0]->spring;
    c.damper = wheels[0]->damper;
    layout.cars.push_back(c);
  }
}

double LayerEpisode(Layout& layout) {
  auto e = std::make_unique<engine::Engine>();
  auto runner = std::make_unique<engine::HeadlessRunner>(*e, kDt);  // a frame is one fixed step
  engine::SceneManager::Register("BenchVehicle", 0, BuildScene);  // catalogues are per engine
  engine::SceneManager::LoadScene("BenchVehicle");
  runner->RunFrames(1);  // every component started
  engine::Scene& scene = e->activeScene();
  runner->RunFrames(kWarmupSteps);
  TakeLayout(scene, layout);
  auto t0 = std::chrono::steady_clock::now();
  runner->RunFrames(kMeasuredSteps);
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

// ---- bare Bullet: the same bodies, four raycast wheels each, driven in circles.

struct BareRay : engine::ExactRay {
  BareRay(const btVector3& from, const btVector3& to, const btCollisionObject* self) : ExactRay(from, to, true), self(self) {}
  const btCollisionObject* self;
  bool AcceptObject(const btCollisionObject* o) override { return o != self && o->hasContactResponse(); }
};

class BareWorld {
 public:
  explicit BareWorld(const Layout& layout) : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &solver_, &config_) {
    world_.setGravity(btVector3(0, -9.81f, 0));
    world_.setForceUpdateAllAabbs(false);
    shapes_.emplace_back(new btBoxShape(btVector3(500, 0.5f, 500)));
    auto* ground = new btCollisionObject();
    ground->setCollisionShape(shapes_.back().get());
    ground->getWorldTransform().setOrigin(btVector3(0, -0.5f, 0));
    ground->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    world_.addCollisionObject(ground, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::DefaultFilter);
    for (const BareCar& c : layout.cars) {
      // The body as our layer builds it: its box in a compound, placed from the centre of mass.
      auto* shell = new btCompoundShape(false, 1);
      btTransform offset;
      offset.setIdentity();
      offset.setOrigin(c.box);
      shapes_.emplace_back(new btBoxShape(c.half));
      shell->addChildShape(offset, shapes_.back().get());
      shapes_.emplace_back(shell);
      btVector3 inertia;
      shell->calculateLocalInertia(c.mass, inertia);
      btRigidBody::btRigidBodyConstructionInfo info(c.mass, nullptr, shell, inertia);
      info.m_startWorldTransform = c.at;
      info.m_angularDamping = 0.05f;
      auto* rb = new btRigidBody(info);
      rb->setSleepingThresholds(0.1f, 0.1f);  // our bodies' thresholds
      world_.addRigidBody(rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
      cars_.push_back({rb, c});
    }
  }
  ~BareWorld() {
    for (int i = world_.getNumCollisionObjects() - 1; i >= 0; --i) {
      btCollisionObject* obj = world_.getCollisionObjectArray()[i];
      world_.removeCollisionObject(obj);
      delete obj;
    }
  }
  void Step() {
    for (auto& [rb, c] : cars_) Drive(rb, c);
    world_.stepSimulation(kDt, 0, kDt);
  }

 private:
  // The suspension and tyre rules of our wheels, written plainly.
  void Drive(btRigidBody* rb, const BareCar& c) {
    const btVector3* mounts = c.mounts;
    const float radius = c.radius, travel = c.travel, mass = c.mass, g = 9.81f;
    float torque = rb->getLinearVelocity().length() < 12 ? 400.0f : 0.0f;
    rb->activate(true);
    const btTransform& t = rb->getWorldTransform();
    btVector3 up = t.getBasis().getColumn(1);
    btVector3 contact[4], normal[4];
    float load[4];
    int grounded = 0;
    for (int k = 0; k < 4; ++k) {
      btVector3 mount = t * mounts[k];
      btVector3 from = mount + up * radius, to = mount - up * (travel + radius);
      load[k] = 0;
      BareRay ray(from, to, rb);
      ray.Cast(broadphase_);
      if (!ray.hasHit()) continue;
      contact[k] = from + ray.direction * ray.distance;
      normal[k] = ray.normal;
      float compression = travel - (ray.distance - 2 * radius);
      btVector3 rel = contact[k] - rb->getCenterOfMassPosition();
      float speed = -rb->getVelocityInLocalPoint(rel).dot(up);
      load[k] = std::max(0.0f, mass / 4 * g + c.spring * (compression - travel * 0.5f) + c.damper * speed);
      rb->applyForce(normal[k] * load[k], rel);
      ++grounded;
    }
    for (int k = 0; k < 4; ++k) {
      if (load[k] <= 0) continue;
      btVector3 fw = t.getBasis().getColumn(2);
      if (k < 2) fw = fw.rotate(up, 0.1f);
      btVector3 f = (fw - normal[k] * fw.dot(normal[k])).normalized();
      btVector3 s = normal[k].cross(f);
      btVector3 rel = contact[k] - rb->getCenterOfMassPosition();
      btVector3 v = rb->getVelocityInLocalPoint(rel);
      float share = 1.0f / float(grounded);
      auto effective = [&](const btVector3& d) {
        btVector3 rxd = rel.cross(d);
        return share / (rb->getInvMass() + rxd.dot(rb->getInvInertiaTensorWorld() * rxd));
      };
      float drive = torque / radius, resist = 0.015f * load[k];
      float stop = -v.dot(f) * effective(f) / kDt;
      float fx = drive + std::clamp(stop - drive, -resist, resist);
      float fy = -v.dot(s) * effective(s) / kDt;
      float e = (fx * fx + fy * fy) / (load[k] * load[k]);
      if (e > 1) {
        fx /= std::sqrt(e);
        fy /= std::sqrt(e);
      }
      rb->applyForce(f * fx + s * fy, rel);
    }
  }

  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_;
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::pair<btRigidBody*, BareCar>> cars_;
};

double BareEpisode(const Layout& layout) {
  auto world = std::make_unique<BareWorld>(layout);
  for (int i = 0; i < kWarmupSteps; ++i) world->Step();
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kMeasuredSteps; ++i) world->Step();
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

void BM_VehicleStep(benchmark::State& state) {
  engine::Log::SetConsole(false);
  double layer = 0, bare = 0;
  int episodes = 0;
  size_t bodies = 0;
  for (auto _ : state) {
    Layout layout;
    layer += LayerEpisode(layout);
    bodies = layout.cars.size();
    bare += BareEpisode(layout);
    ++episodes;
  }
  const double steps = double(episodes) * kMeasuredSteps;
  state.counters["layer_ms"] = layer / steps / 1e6;
  state.counters["bare_ms"] = bare / steps / 1e6;
  state.counters["ratio"] = layer / bare;
  state.counters["cars"] = double(bodies);
}
BENCHMARK(BM_VehicleStep)->Unit(benchmark::kMillisecond)->MinTime(6.0);

// ---- traffic at scale: traffic cars alone on a loop of 3.4 km a lane, around a player who
// stands at its middle and sees everything in spawning range.

double TrafficEpisode(int count, int& active) {
  auto e = std::make_unique<engine::Engine>();
  auto runner = std::make_unique<engine::HeadlessRunner>(*e, kDt);
  engine::SceneManager::Register("BenchTraffic", 0, [count](engine::Scene& s) {
    auto* ground = s.CreateObject("Ground");
    ground->transform().SetPosition({0, -0.5f, 0});
    ground->AddComponent<engine::BoxCollider>()->size = {2000, 1, 2000};
    const float half = 420, step = 15;
    std::vector<Vec3> line;
    const Vec3 corners[4] = {{-half, 0, half}, {half, 0, half}, {half, 0, -half}, {-half, 0, -half}};
    for (int c = 0; c < 4; ++c)
      for (float k = 0; k < 2 * half; k += step) line.push_back(corners[c] + glm::normalize(corners[(c + 1) % 4] - corners[c]) * k);
    auto* traffic = s.CreateObject("Traffic");
    std::vector<platform::TrafficNode*> with, against;
    const size_t n = line.size();
    for (size_t i = 0; i < n; ++i) {
      Vec3 right = glm::normalize(glm::cross(engine::kUp, line[(i + 1) % n] - line[i]));
      auto* a = s.CreateObject("Lane A", traffic);
      a->transform().SetPosition(line[i] + right * kLane);
      with.push_back(a->AddComponent<platform::TrafficNode>());
      auto* b = s.CreateObject("Lane B", traffic);
      b->transform().SetPosition(line[i] - right * kLane);
      against.push_back(b->AddComponent<platform::TrafficNode>());
    }
    for (size_t i = 0; i < n; ++i) {
      with[i]->next = {with[(i + 1) % n]};
      against[i]->next = {against[(i + n - 1) % n]};
    }
    auto* player = s.CreateObject("Player Car");
    auto* system = traffic->AddComponent<platform::TrafficSystem>();
    system->carCount = count;
    system->spawnMinDistance = 0;
    system->spawnMaxDistance = 800;
    system->despawnDistance = 900;
    system->playerTransform = player;
    system->startOnAwake = true;
  });
  engine::SceneManager::LoadScene("BenchTraffic");
  runner->RunFrames(1);
  runner->RunFrames(kWarmupSteps);
  active = 0;
  for (auto* c : e->activeScene().FindObjectsOfType<platform::TrafficCar>()) active += c->object().activeInHierarchy() ? 1 : 0;
  auto t0 = std::chrono::steady_clock::now();
  runner->RunFrames(kMeasuredSteps);
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

void BM_TrafficScale(benchmark::State& state) {
  engine::Log::SetConsole(false);
  double few = 0, many = 0;
  int fewCars = 0, manyCars = 0, episodes = 0;
  for (auto _ : state) {
    few += TrafficEpisode(30, fewCars) / std::max(1, fewCars);
    many += TrafficEpisode(300, manyCars) / std::max(1, manyCars);
    ++episodes;
  }
  const double steps = double(episodes) * kMeasuredSteps;
  state.counters["per_car_30_us"] = few / steps / 1e3;
  state.counters["per_car_300_us"] = many / steps / 1e3;
  state.counters["cars_30"] = fewCars;
  state.counters["cars_300"] = manyCars;
  state.counters["ratio"] = many / few;
}
BENCHMARK(BM_TrafficScale)->Unit(benchmark::kMillisecond)->MinTime(6.0);

constexpr const char* kRun = "BM_VehicleStep/min_time:6.000";
constexpr const char* kTrafficRun = "BM_TrafficScale/min_time:6.000";
const bool figures = [] {
  bench::Figure("vehicle.step_ms", "ms", "at most 2", [](const bench::Results& r) {
    return bench::Get(r, kRun).counters.at("layer_ms");
  });
  bench::Figure("vehicle.overhead_ratio", "x", "at most 1.5", [](const bench::Results& r) {
    return bench::Get(r, kRun).counters.at("ratio");  // our layers / bare Bullet, same cars
  });
  bench::Figure("vehicle.traffic_scale_ratio", "x", "at most 1.3", [](const bench::Results& r) {
    return bench::Get(r, kTrafficRun).counters.at("ratio");  // per car at 300 / per car at 30
  });
  return true;
}();

}  // namespace

DRIVE_BENCH_MAIN()
