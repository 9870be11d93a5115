/*
 * Carries a car's state through stored members: the reading half of OnSerializeNetworkView keeps a
 * packet's values, and OnPhysicsStep applies them to the copy at its own rate. OnAwake has to run
 * first, since it finds the controller, material and wheel component the step uses. The flag
 * received_ ties the two halves together: until it is set, the step leaves the copy's pose and
 * looks alone. The sending and receiving orders in OnSerializeNetworkView form one format and must
 * change together.
 */
#include "game/net/NetworkedCarSync.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/net/NamedComponents.h"
#include "game/shell/ProfileStore.h"
#include "platform/online/RoomsClient.h"
#include "platform/vehicle/ChaseCamera.h"
#include "platform/vehicle/VehicleController.h"

namespace game {

namespace {

bool Finite(const engine::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

// A car with no network object counts as the local player's, so its controls and camera stay live.
bool NetworkedCarSync::isMine() const {
  auto* net = object().GetComponent<platform::NetworkObject>();
  return !net || net->IsMine();
}

void NetworkedCarSync::OnAwake() {
  carController = object().GetComponent<platform::VehicleController>();
  rigid = object().GetComponent<engine::Rigidbody>();
  chaseCamera = object().GetComponent<platform::ChaseCamera>();
  bool mine = isMine();
  if (chaseCamera) chaseCamera->object().SetActive(mine);
  if (carController) carController->SetCanControl(mine);
  // On a car without a network object this write is what makes the marker true, because
  // NavigatorPlayer::OnStart returns early there and leaves isMine alone.
  if (engine::Component* nav = named::Find(object(), "NavigatorPlayer")) named::Write(*nav, "isMine", engine::Value(mine));
  color_tag_game_object = FindObjectwithTag("ColorBody");
  // The paint material is matched by name: for an m_MyCarMaterial named "Body" it is the
  // renderer's "Body (Instance)". If several match, the last one wins; if none does,
  // current_material stays null and the repainting here and in OnPhysicsStep is skipped.
  if (color_tag_game_object)
    if (auto* r = color_tag_game_object->GetComponent<engine::MeshRenderer>(); r && m_MyCarMaterial)
      for (auto& m : r->materials())
        if (m && m->name == m_MyCarMaterial->name + " (Instance)") current_material = m;
  // The id must be read first, as the other two keys are built from it: car 3 reads
  // selected_wheels_for_car_3 and pait_car_3.
  car_id = ProfileStore::ReadInt("selected_car_id");
  my_wheel_id = ProfileStore::ReadInt("selected_wheels_for_car_" + std::to_string(car_id));
  m_MyCarColor = ProfileStore::ReadColor("pait_car_" + std::to_string(car_id));
  // One painter from the profile a car: where the city's paint or the appearance sync is on the
  // car, it paints, and this only remembers the colour to send.
  if (current_material && !named::Find(object(), "CarCustomizationMap") && !named::Find(object(), "TuningOverNetwork"))
    current_material->SetColor("_Color", m_MyCarColor);
  if (auto* net = object().GetComponent<platform::NetworkObject>())
    object().SetName(object().name() + std::to_string(net->viewID()));
  if (carController) wmc = named::Find(carController->object(), "WheelMapController");
  if (auto* client = engine::Engine::Get().FindService<platform::RoomsClient>()) {
    engine::Ref<NetworkedCarSync> self(this);
    client->PlayerLeftRoom.Subscribe(*this, [self](int n) { self->OnPlayerLeftRoom(n); });
  }
}

void NetworkedCarSync::OnPhysicsStep() {
  if (isMine() || !carController) return;
  carController->SetExternalController(true);
  // Until the first packet the copy stays where it was made, with the looks its owner's buffered
  // calls gave it, rather than taking the stream's empty construction values (the world's
  // origin, transparent black, wheel set 0).
  if (!received_) return;
  float now = float(engine::Time::time());
  // Extrapolates from the last packet: a car received at x = 10 with a velocity of 20, 0.1 s ago,
  // is predicted at x = 12. The age counts from local arrival, so the time spent in transit is not
  // included.
  engine::Vec3 predicted = correctPlayerPos + currentVelocity * (now - updateTime);
  float dt = engine::Time::fixedDeltaTime();
  engine::Transform& t = transform();
  // The gap is measured to the received position, not the predicted one. From 15 units on, the
  // copy is put on the received position in a single step, without prediction.
  if (glm::distance(t.position(), correctPlayerPos) < kJumpDistance) {
    // With a step of 0.02 s the blend is 0.02 * 5 = 0.1, a tenth of the remaining gap. The cap at
    // 1 keeps a step longer than 0.2 s from overshooting the target.
    engine::Vec3 pos = glm::mix(t.position(), predicted, std::min(1.0f, dt * kBlendRate));
    engine::Quat rot = t.rotation();
    // A quaternion of zeros holds no rotation and must not reach slerp; a proper one has length 1
    // and passes the 0.5 test. Otherwise the present rotation is kept, here and in the jump below.
    if (glm::length(correctPlayerRot) > 0.5f) rot = glm::slerp(rot, correctPlayerRot, std::min(1.0f, dt * kBlendRate));
    t.SetPositionAndRotation(pos, rot);
  } else {
    t.SetPositionAndRotation(correctPlayerPos, glm::length(correctPlayerRot) > 0.5f ? correctPlayerRot : t.rotation());
  }
  auto& c = *carController;
  c.gasInput = gasInput, c.brakeInput = brakeInput, c.steerInput = steerInput, c.handbrakeInput = handbrakeInput;
  c.boostInput = boostInput, c.clutchInput = clutchInput, c.idleInput = idleInput;
  c.currentGear = gear, c.direction = direction, c.changingGear = changingGear, c.semiAutomaticGear = semiAutomaticGear;
  c.fuelInput = fuelInput, c.engineRunning = engineRunning;
  c.lowBeamHeadLightsOn = lowBeamHeadLightsOn, c.highBeamHeadLightsOn = highBeamHeadLightsOn;
  c.SetIndicators(indicatorsOn);
  if (current_material) current_material->SetColor("_Color", m_OtherCarColor);
  // The set is refitted when it differs from the one shown: the same models every step would
  // cost four new objects a step for no change on screen.
  if (wmc) {
    // The fitter is asked what it shows, instead of remembering the last id given to it, so a set
    // fitted by other code is also replaced by wheel_id.
    engine::Value shown = named::Read(*wmc, "current_wheels_id");
    if (!shown.isInt() || shown.integer() != wheel_id) named::Call(*wmc, "ChangeWheels", engine::Value(int64_t(wheel_id)));
  }
}

void NetworkedCarSync::OnSerializeNetworkView(platform::StateStream& s) {
  if (s.isWriting()) {
    if (!carController) return;
    auto& c = *carController;
    // These seven arrive as in[0] to in[6] on the reading side, so the order here decides which
    // input each one becomes.
    for (float v : {c.gasInput, c.brakeInput, c.steerInput, c.handbrakeInput, c.boostInput, c.clutchInput, c.idleInput}) s.SendNext(v);
    s.SendNext(int32_t(c.currentGear)), s.SendNext(int32_t(c.direction));
    s.SendNext(c.changingGear), s.SendNext(c.semiAutomaticGear);
    s.SendNext(c.fuelInput);
    s.SendNext(c.engineRunning), s.SendNext(c.lowBeamHeadLightsOn), s.SendNext(c.highBeamHeadLightsOn);
    s.SendNext(int32_t(c.indicatorsOn));
    s.SendNext(transform().position());
    s.SendNext(transform().rotation());
    s.SendNext(rigid ? rigid->velocity() : engine::Vec3(0.0f));
    // Only red, green and blue travel; the reader sets alpha to 1.
    s.SendNext(engine::Vec3(m_MyCarColor.r, m_MyCarColor.g, m_MyCarColor.b));
    s.SendNext(my_wheel_id);
    return;
  }
  // Read everything first; apply only a packet that is whole and sound.
  float in[7];
  int32_t g, dir, ind, wheel;
  bool changing, semi, running, low, high;
  float fuel;
  engine::Vec3 pos, vel, paint;
  engine::Quat rot;
  bool ok = true;
  for (float& v : in) ok &= s.ReceiveNext(v);
  // The chain stops at the first value that fails and leaves the later locals unset, so none of
  // them may be used before ok has been tested.
  ok &= s.ReceiveNext(g) && s.ReceiveNext(dir) && s.ReceiveNext(changing) && s.ReceiveNext(semi) && s.ReceiveNext(fuel) &&
        s.ReceiveNext(running) && s.ReceiveNext(low) && s.ReceiveNext(high) && s.ReceiveNext(ind) && s.ReceiveNext(pos) &&
        s.ReceiveNext(rot) && s.ReceiveNext(vel) && s.ReceiveNext(paint) && s.ReceiveNext(wheel);
  if (!ok) {
    engine::Log::Error("NetworkedCarSync on '" + object().name() + "': a state packet of the wrong shape was ignored");
    return;
  }
  // A NaN position makes the distance test in OnPhysicsStep false, so the copy would be set
  // straight to it; a bad velocity would reach the transform through the prediction.
  if (!Finite(pos) || !Finite(vel) || !Finite(paint) || !std::isfinite(rot.w) || !Finite(engine::Vec3(rot.x, rot.y, rot.z))) {
    engine::Log::Error("NetworkedCarSync on '" + object().name() + "': a state that is not finite was ignored");
    return;
  }
  // Valid ids run from 0 to the number of wheel templates less one: with 8 templates, 7 is
  // accepted and 8 refused. A refused id keeps the present set, while the rest of the packet is
  // still taken.
  int wheels = int(engine::Resources::LoadAllTemplates("wheels").size());
  if (wheel < 0 || wheel >= wheels) {
    // Said once per refused id, not at the stream's rate.
    if (wheel != refusedWheel_)
      engine::Log::Error("NetworkedCarSync on '" + object().name() + "': wheel id " + std::to_string(wheel) +
                         " is outside the catalogue; kept " + std::to_string(wheel_id));
    // Only the latest refused id is remembered: 9, 9, 12, 9 logs three times.
    refusedWheel_ = wheel;
    wheel = wheel_id;
  }
  gasInput = in[0], brakeInput = in[1], steerInput = in[2], handbrakeInput = in[3], boostInput = in[4], clutchInput = in[5],
  idleInput = in[6];
  gear = g, direction = dir, changingGear = changing, semiAutomaticGear = semi, fuelInput = fuel;
  engineRunning = running, lowBeamHeadLightsOn = low, highBeamHeadLightsOn = high, indicatorsOn = ind;
  correctPlayerPos = pos, correctPlayerRot = rot, currentVelocity = vel;
  m_OtherCarColor = engine::Color{paint.x, paint.y, paint.z, 1};
  wheel_id = wheel;
  updateTime = float(engine::Time::time());
  received_ = true;
}

// The icon's name comes from the player number, so player 3 is other_player_3. The registry test
// spares a walk through the scene when no Map type is registered, and a map once found is kept for
// later departures.
void NetworkedCarSync::OnPlayerLeftRoom(int playerNumber) {
  // The scene's map, looked for when a player leaves (rare), not on every car's awake.
  if (!navigationMap && engine::ComponentRegistry::Find("Map"))
    for (auto& o : engine::ActiveScene().objects())
      if (auto* c = o->IsAlive() ? named::Find(*o, "Map") : nullptr) {
        navigationMap = c;
        break;
      }
  if (navigationMap) named::Call(*navigationMap, "RemoveObjectFromMap", engine::Value("other_player_" + std::to_string(playerNumber)));
}

// Collects matches depth first, a parent before its children, and returns the first. The car's own
// tag is not tested, and the matches stay in color_materials afterwards.
engine::Object* NetworkedCarSync::FindObjectwithTag(const std::string& _tag) {
  color_materials.clear();
  GetChildObject(object(), _tag);
  return color_materials.empty() ? nullptr : color_materials.front();
}

// Only appends, so color_materials has to be cleared before the outermost call, as
// FindObjectwithTag does.
void NetworkedCarSync::GetChildObject(engine::Object& parent, const std::string& _tag) {
  for (engine::Object* child : parent.children()) {
    if (child->tag() == _tag) color_materials.push_back(child);
    if (!child->children().empty()) GetChildObject(*child, _tag);
  }
}

void NetworkedCarSync::Describe(engine::Fields<NetworkedCarSync>& f) {
  f.Field("m_MyCarMaterial", &NetworkedCarSync::m_MyCarMaterial)
      .ReadOnly("correctPlayerPos", [](const NetworkedCarSync& c) { return c.correctPlayerPos; })
      .ReadOnly("wheel_id", [](const NetworkedCarSync& c) { return c.wheel_id; })
      .ReadOnly("m_OtherCarColor", [](const NetworkedCarSync& c) { return c.m_OtherCarColor; })
      .ReadOnly("isMine", &NetworkedCarSync::isMine);
}

}  // namespace game
