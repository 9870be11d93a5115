/*
 * Builds a drivable car scene in code and registers its builder, Assemble, with the scene manager.
 * Assemble creates the ground, obstacles, car, camera and on-screen text, then hands the wheels,
 * wheel models and speed label to the driver component. In OnFrame the driver turns the input axes
 * into torque, brake and steering on the wheel colliders. In OnLateFrame it copies the wheels'
 * poses onto the drawn models, while the camera eases towards a spot behind the car. Wheels and
 * models are paired purely by index, with the front pair first.
 */
#include "content/PhysicsDemo.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Ui.h"

namespace content {

namespace {

using namespace engine;

// Shared by the wheel collider, which takes it as a radius, and the wheel model, whose scale takes
// twice that (0.7), so the drawn and the simulated wheel stay the same size.
constexpr float kWheelRadius = 0.35f;

// Keyboard driving: throttle and reverse on "Vertical", steering on "Horizontal", space for the
// brakes. Pressing against the direction of travel brakes first, then reverses.
class DemoCarDriver : public Component {
 public:
  Ref<Rigidbody> body;
  // Not owned. OnFrame steers indices 0 and 1, so the front pair has to be added first.
  std::vector<WheelCollider*> wheels;  // front left, front right, rear left, rear right
  // Entry i is drawn at the pose of wheels[i], so both lists must be filled in the same order.
  std::vector<Ref<Object>> wheelModels;
  Ref<Text> speedLabel;
  float maxTorque = 450;
  float maxBrake = 2500;
  // Full lock at standstill. The divisor in OnFrame halves it to 15 at 15 m/s and leaves 10 at 30
  // m/s.
  float maxSteer = 30;

  void OnFrame() override {
    // Does nothing until Assemble has wired up the body and exactly four wheels.
    if (!body || wheels.size() != 4) return;
    float throttle = Input::GetAxis("Vertical");
    float turn = Input::GetAxis("Horizontal");
    // Signed speed along the car's own forward axis: negative when rolling backwards, and sideways
    // sliding does not count.
    float forwardSpeed = glm::dot(body->velocity(), transform().forward());
    // The product is negative when the throttle opposes the motion. Full reverse (-1) at 10 m/s
    // gives -10 and brakes; once the speed is down to 0.5 m/s the test fails and the same key
    // drives backwards.
    bool braking = Input::GetKey(Key::Space) || (throttle * forwardSpeed < -0.5f);
    // Less steering at speed keeps the car on its wheels.
    float steer = turn * maxSteer / (1 + std::abs(forwardSpeed) / 15);
    // Torque and brake are both written every frame, so the motor never pushes against the brakes
    // and releasing the key clears the brake.
    for (size_t i = 0; i < wheels.size(); ++i) {
      wheels[i]->motorTorque = braking ? 0 : throttle * maxTorque;
      wheels[i]->brakeTorque = braking ? maxBrake : 0;
      if (i < 2) wheels[i]->steerAngle = steer;
    }
    if (speedLabel) {
      char line[64];
      // Metres per second times 3.6 is km/h, so 10 m/s shows as 36; reversing also reads as a
      // positive speed.
      std::snprintf(line, sizeof line, "%.0f km/h", std::abs(forwardSpeed) * 3.6f);
      speedLabel->text = line;
    }
  }

  // The wheel models follow the wheels' suspension, steering and spin.
  void OnLateFrame() override {
    for (size_t i = 0; i < wheels.size() && i < wheelModels.size(); ++i) {
      // A model that is gone is skipped without shifting the pairing of the others.
      if (!wheelModels[i]) continue;
      Vec3 p;
      Quat q;
      // The quarter turn stands to the right of q, so it tips the cylinder in its own space before
      // the wheel's pose is applied; the other way round it would turn about the world's z axis.
      wheels[i]->GetWorldPose(p, q);
      // The cylinder primitive stands on its y axis; a wheel turns about its x axis.
      wheelModels[i]->transform().SetPositionAndRotation(p, q * AngleAxis(90, {0, 0, 1}));
    }
  }
};

// Stays behind and above its target, easing towards that spot.
class DemoFollowCamera : public Component {
 public:
  Ref<Object> target;
  float distance = 8;
  float height = 3;
  // Easing rate per second; a higher value follows more tightly.
  float sharpness = 4;

  void OnLateFrame() override {
    if (!target) return;
    Transform& t = target->transform();
    // The height is removed so that the car pitching over an obstacle does not swing the camera up
    // or down.
    Vec3 flatForward = t.forward();
    flatForward.y = 0;
    // A car standing on its nose or tail has almost no flat direction, and normalising that would
    // divide by nearly zero.
    if (glm::length(flatForward) < 1e-3f) flatForward = kForward;
    flatForward = glm::normalize(flatForward);
    Vec3 wanted = t.position() - flatForward * distance + kUp * height;
    // Exponential easing behaves the same at any frame rate: at 60 frames a second k is about
    // 0.065, and two half-length steps cover as much as one whole step.
    float k = 1 - std::exp(-sharpness * Time::deltaTime());
    transform().SetPosition(glm::mix(transform().position(), wanted, k));
    // Aims from the position just set, at a point one unit above the car's origin, so it has to
    // come after the move.
    transform().LookAt(t.position() + kUp * 1.0f);
  }
};

// Each call makes a new material; objects share one only when the same pointer is given to them,
// as the tyres do.
std::shared_ptr<Material> Paint(const std::string& name, Color c) { return std::make_shared<Material>(name, c); }

// A mass of zero adds no rigidbody, which leaves the box as fixed scenery such as the ground and
// the blocks.
Object* Solid(Scene& s, const std::string& name, Vec3 at, Vec3 size, Color color, float mass) {
  Object* o = s.CreateObject(name);
  o->transform().SetPosition(at);
  o->transform().SetLocalScale(size);  // the unit box mesh and collider take the object's scale
  auto* r = o->AddComponent<MeshRenderer>();
  r->mesh = "box";
  r->sharedMaterials = {Paint(name + " Material", color)};
  o->AddComponent<BoxCollider>();
  if (mass > 0) o->AddComponent<Rigidbody>()->mass = mass;
  return o;
}

void Assemble(Scene& s) {
  // One unit thick and centred at -0.5, so the top surface lies at y = 0 and the other heights are
  // measured from it.
  Solid(s, "Ground", {0, -0.5f, 0}, {300, 1, 300}, {0.36f, 0.45f, 0.34f, 1}, 0);
  // Some crates to knock over, and a low wall.
  const Color wood{0.7f, 0.5f, 0.3f, 1};
  // A pyramid of 3, 2 and 1 crates. Each row shifts by 0.55, half the 1.1 spacing, so the top
  // crate lands at x = 0, y = 2.5.
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3 - row; ++col)
      Solid(s, "Crate", {-1.1f + 1.1f * col + 0.55f * row, 0.5f + 1.0f * row, 18}, {1, 1, 1}, wood, 40);
  // Blocks 2 long set 2.1 apart leave gaps of 0.1; a centre at 0.25 rests their 0.5 height on the
  // ground.
  for (int i = 0; i < 6; ++i) Solid(s, "Block", {8, 0.25f, 6.0f + 2.1f * i}, {1, 0.5f, 2}, {0.6f, 0.6f, 0.65f, 1}, 0);

  // The car: a box body on four wheels.
  Object* car = s.CreateObject("Car");
  car->SetTag("Player");
  // The origin is level with the wheel mounts: at 0.5 with a radius of 0.35, a wheel at its mount
  // starts 0.15 above the ground.
  car->transform().SetPosition({0, 0.5f, 0});
  auto* body = car->AddComponent<Rigidbody>();
  body->mass = 1200;
  auto* shell = car->AddComponent<BoxCollider>();
  shell->size = {1.6f, 0.6f, 4.2f};
  shell->center = {0, 0.4f, 0};
  // Level with the wheel mounts and 0.4 below the centre of the shell, which helps the car resist
  // rolling over in turns.
  body->SetCenterOfMass({0, 0, 0});
  // The stretched box is a child of its own because a scale on the car itself would also stretch
  // the wheels and cabin. Its size and offset repeat those of the shell collider.
  Object* bodyModel = s.CreateObject("Body Model", car);
  bodyModel->transform().SetLocalPosition({0, 0.4f, 0});
  bodyModel->transform().SetLocalScale({1.6f, 0.6f, 4.2f});
  auto* paint = bodyModel->AddComponent<MeshRenderer>();
  paint->mesh = "box";
  paint->sharedMaterials = {Paint("Car Paint", {0.8f, 0.12f, 0.1f, 1})};
  // Drawn only: the cabin has no collider, so contacts are felt by the shell below it.
  Object* cabin = s.CreateObject("Cabin Model", car);
  cabin->transform().SetLocalPosition({0, 0.95f, -0.3f});
  cabin->transform().SetLocalScale({1.4f, 0.5f, 2});
  auto* glass = cabin->AddComponent<MeshRenderer>();
  glass->mesh = "box";
  glass->sharedMaterials = {Paint("Car Glass", {0.2f, 0.25f, 0.3f, 1})};

  auto* driver = car->AddComponent<DemoCarDriver>();
  driver->body = body;
  // The models hang apart from the wheel colliders, so posing a model each frame does not move the
  // mount its pose is computed from.
  Object* models = s.CreateObject("Wheel Models", car);
  const struct {
    const char* name;
    Vec3 at;
  } kWheels[] = {{"FL", {-0.85f, 0, 1.3f}}, {"FR", {0.85f, 0, 1.3f}}, {"RL", {-0.85f, 0, -1.3f}}, {"RR", {0.85f, 0, -1.3f}}};
  auto tyre = Paint("Tyre", {0.08f, 0.08f, 0.08f, 1});
  for (const auto& w : kWheels) {
    Object* o = s.CreateObject(w.name, car);
    o->transform().SetLocalPosition(w.at);
    auto* wheel = o->AddComponent<WheelCollider>();
    wheel->radius = kWheelRadius;
    driver->wheels.push_back(wheel);
    Object* model = s.CreateObject(w.name, models);
    // Across the cylinder the scale is the wheel's diameter; y is the axle direction, because the
    // driver tips the model on its side later.
    model->transform().SetLocalScale({kWheelRadius * 2, 0.125f, kWheelRadius * 2});
    auto* r = model->AddComponent<MeshRenderer>();
    r->mesh = "cylinder";
    r->sharedMaterials = {tyre};
    // Added in the same pass as the collider, which keeps the indices of the two lists matched.
    driver->wheelModels.push_back(model);
  }

  Object* cam = s.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  auto* camera = cam->AddComponent<Camera>();
  camera->backgroundColor = {0.5f, 0.68f, 0.9f, 1};
  cam->transform().SetPosition({0, 3, -8});
  cam->AddComponent<DemoFollowCamera>()->target = car;
  Object* sun = s.CreateObject("Sun");
  sun->AddComponent<Light>()->intensity = 0.95f;
  sun->transform().SetEulerAngles({55, -30, 0});

  // Speed and help on screen.
  Object* canvas = s.CreateObject("Demo Canvas");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<Canvas>();
  // Adds one line of text to the canvas. Both anchors sit at (0, 0), so centre is an offset from
  // that corner and size is the full extent. The text is no raycast target, so it does not take
  // pointer hits.
  auto label = [&](const char* name, Vec2 centre, Vec2 size, int fontSize, TextAlign align, const std::string& text) {
    Object* o = s.CreateObject(name, canvas);
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = centre;
    rt->sizeDelta = size;
    auto* t = o->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->alignment = align;
    t->color = Color::White();
    t->raycastTarget = false;
    return t;
  };
  driver->speedLabel = label("Speed", {1700, 90}, {400, 100}, 56, TextAlign::MiddleRight, "0 km/h");
  label("Help", {960, 1030}, {1800, 60}, 36, TextAlign::MiddleCenter, "Arrows or WASD drive, space brakes");
}

}  // namespace

void RegisterPhysicsDemo() { engine::SceneManager::Register("PhysicsDemo", 100, Assemble); }

}  // namespace content
