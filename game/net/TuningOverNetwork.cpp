/*
 * Dresses a car and passes its paint and wheels on to its other copies. OnAwake finds the network
 * object; OnStart then either works from the profile and sends the result, or applies what was
 * parked in the pending fields. The two receivers check the view number and the values, then park
 * them while started_ is false or hand them to the same setters OnStart uses. Stage tunes are
 * applied locally and are not sent.
 */
#include "game/net/TuningOverNetwork.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "game/net/NamedComponents.h"
#include "game/shell/ProfileKeys.h"
#include "game/shell/ProfileStore.h"
#include "game/world/CarSpawn.h"
#include "platform/vehicle/VehicleController.h"

namespace game {

namespace {
bool Finite(float v) { return std::isfinite(v); }
}  // namespace

// Widened to 64 bits before adding one, so the largest id cannot overflow. Id 8 gives n = 9 and
// "Wheel_09"; id 9 gives n = 10 and "Wheel_10", without the extra zero.
std::string TuningOverNetwork::WheelTemplatePath(int32_t wheelID) {
  const int64_t n = int64_t(wheelID) + 1;
  return "wheels/Wheel_" + std::string(n > 9 ? "" : "0") + std::to_string(n);
}

// A car with no network object counts as the player's own, so OnStart dresses it from the profile.
bool TuningOverNetwork::isMine() const {
  platform::NetworkObject* net = networkObject.Get();
  return !net || net->IsMine();
}

bool TuningOverNetwork::CarHas(const char* type) const { return named::Find(object(), type) != nullptr; }

void TuningOverNetwork::OnAwake() { networkObject = object().GetComponent<platform::NetworkObject>(); }

void TuningOverNetwork::OnStart() {
  // From here on the receivers apply what arrives instead of parking it.
  started_ = true;
  const int32_t id = ProfileStore::ReadInt(keys::kSelectedCarId);
  const engine::Color color = ProfileStore::ReadColor(keys::kPaintCarPrefix + std::to_string(id));
  const int32_t wheelID = ProfileStore::ReadInt(keys::kSelectedWheelsPrefix + std::to_string(id));
  const bool mine = isMine();
  const bool single = ProfileStore::ReadText(keys::kGameMode) == "single";
  // The owner's copy, and every car played alone (which is the player's own as well), is
  // dressed once from the profile: by the city's dressers where the car has them, else here.
  if (mine || single) {
    if (!CarHas("CarCustomizationMap")) SetCarColor(color);
    if (!CarHas("WheelMapController")) {
      // One check covers wheels and tunes: on a car that has WheelMapController this component
      // adds no stage bonuses either.
      SetCarWheels(wheelID);
      SetCarTunes(id);
    }
    // isMine() is also true without a network object, hence the further tests. The looks are sent
    // even when the city's dressers painted this copy, because the remote copies depend on these
    // calls.
    if (mine && networkObject && networkObject->networked()) {
      SendCarColor(color);
      SendCarWheels(wheelID);
    }
    return;
  }
  // Another player's copy: what its owner sent before this copy started.
  if (pendingColor_) SetCarColor(*pendingColor_);
  // Either value may be empty if its call has not come yet; one that comes later finds started_
  // set and is applied at once.
  if (pendingWheels_) SetCarWheels(*pendingWheels_);
  pendingColor_.reset(), pendingWheels_.reset();
}

// Empty references and renderers without a material are skipped, so a partly filled bodyColor list
// still works.
void TuningOverNetwork::SetCarColor(engine::Color color) {
  for (auto& ref : bodyColor)
    if (engine::MeshRenderer* r = ref.Get())
      if (auto m = r->material()) m->SetColor(color);
}

// The view number goes first because ViewMatches reads it there: pure red from view 7 travels as
// [7, 1, 0, 0]. Alpha is left out, and the receiver sets it to 1.
void TuningOverNetwork::SendCarColor(engine::Color color) {
  if (platform::NetworkObject* net = networkObject.Get())
    net->RPC(kColorCall, platform::RpcTarget::AllBuffered,
             {engine::Value(net->viewID()), engine::Value(double(color.r)), engine::Value(double(color.g)), engine::Value(double(color.b))});
}

void TuningOverNetwork::SetCarWheels(int32_t wheelID) {
  const auto catalogue = engine::Resources::LoadAllTemplates("wheels");
  // The catalogue only supplies the upper bound: with five sets, ids 0 to 4 pass. The template
  // itself is loaded by its numbered name, so a gap in the numbering gets past this test and is
  // caught by the one after LoadTemplate.
  if (wheelID < 0 || size_t(wheelID) >= catalogue.size()) {
    engine::Log::Error("TuningOverNetwork on '" + object().name() + "': there is no wheel set " + std::to_string(wheelID));
    return;
  }
  // The car's own wheel fitter replaces its four models, as the state stream's refits do.
  if (engine::Component* fitter = named::Find(object(), "WheelMapController")) {
    named::Call(*fitter, "ChangeWheels", engine::Value(int64_t(wheelID)));
    shownWheels_ = wheelID;
    return;
  }
  // Loaded before the old models are destroyed, so a missing template leaves the car on its
  // present wheels and shownWheels_ unchanged.
  engine::TemplateRef t = engine::Resources::LoadTemplate(WheelTemplatePath(wheelID));
  if (!t) {
    engine::Log::Error("TuningOverNetwork: There was no prefab at " + WheelTemplatePath(wheelID) + "!");
    return;
  }
  // One model an anchor: a set fitted again replaces the one before instead of adding to it.
  for (auto& made : madeWheels_)
    if (engine::Object* o = made.Get()) engine::Destroy(o);
  madeWheels_.clear();
  for (auto& ref : wheelModels) {
    engine::Object* anchor = ref.Get();
    if (!anchor) continue;
    engine::Object* copy = engine::Instantiate(t, anchor);
    if (!copy) continue;
    copy->transform().SetLocalScale({wheelSize, wheelSize, wheelSize});
    // The side comes from the sign of the anchor's local x: at 0.8 the copy gets a half turn about
    // the up axis on top of its own rotation; at -0.8 or exactly 0 it keeps the rotation it has.
    if (anchor->transform().localPosition().x > 0)  // a right-hand anchor: the copy faces outwards
      copy->transform().SetLocalRotation(copy->transform().localRotation() * engine::AngleAxis(180, engine::kUp));
    madeWheels_.emplace_back(copy);
  }
  shownWheels_ = wheelID;
}

void TuningOverNetwork::SendCarWheels(int32_t wheel) {
  if (platform::NetworkObject* net = networkObject.Get())
    net->RPC(kWheelsCall, platform::RpcTarget::AllBuffered, {engine::Value(net->viewID()), engine::Value(wheel)});
}

void TuningOverNetwork::SetCarTunes(int32_t current_car_id) {
  if (auto* c = object().GetComponent<platform::VehicleController>()) AddStageBonuses(*c, current_car_id, 100);
}

// Tells whether a call is meant for this car. A list without a leading integer is logged; another
// car's number, or having no network object, is a quiet no. [7, 2] passes on view 7 and is ignored
// on view 8.
bool TuningOverNetwork::ViewMatches(const engine::Value::List& data, const char* call) const {
  platform::NetworkObject* net = networkObject.Get();
  if (data.empty() || !data[0].isInt()) {
    engine::Log::Error(std::string(call) + " on '" + object().name() + "' refused: no view number first");
    return false;
  }
  return net && data[0].integer() == net->viewID();
}

void TuningOverNetwork::SetCarColorRPC(const engine::Value& data) {
  if (!data.isList() || !ViewMatches(data.list(), kColorCall)) return;
  // The owner's copy was dressed from its own profile on start; its echo changes nothing.
  if (isMine()) return;
  const auto& d = data.list();
  // The size is tested first so that the indexing after it stays in range. Finiteness is tested
  // after narrowing to float, since a number can be finite as a double and not as a float.
  if (d.size() != 4 || !d[1].isNumber() || !d[2].isNumber() || !d[3].isNumber() ||
      !Finite(float(d[1].number())) || !Finite(float(d[2].number())) || !Finite(float(d[3].number()))) {
    engine::Log::Error(std::string(kColorCall) + " on '" + object().name() + "' refused: not three finite colour numbers");
    return;
  }
  const engine::Color color{float(d[1].number()), float(d[2].number()), float(d[3].number()), 1};
  // A further call before the start overwrites this one, so the latest paint wins.
  if (!started_) {
    pendingColor_ = color;
    return;
  }
  SetCarColor(color);
}

void TuningOverNetwork::SetWheelsRPC(const engine::Value& data) {
  if (!data.isList() || !ViewMatches(data.list(), kWheelsCall)) return;
  if (isMine()) return;
  const auto& d = data.list();
  const size_t wheels = engine::Resources::LoadAllTemplates("wheels").size();
  // The id is compared at 64 bits before it is narrowed; otherwise 4294967296 would turn into 0
  // and pass as the first wheel set.
  if (d.size() != 2 || !d[1].isInt() || d[1].integer() < 0 || uint64_t(d[1].integer()) >= wheels) {
    engine::Log::Error(std::string(kWheelsCall) + " on '" + object().name() + "' refused: " +
                       (d.size() == 2 && d[1].isInt() ? "wheel id " + std::to_string(d[1].integer()) + " is outside the catalogue"
                                                       : std::string("not one wheel id")));
    return;
  }
  // Parked like the paint; OnStart runs it through SetCarWheels, which checks the range again.
  if (!started_) {
    pendingWheels_ = int32_t(d[1].integer());
    return;
  }
  SetCarWheels(int32_t(d[1].integer()));
}

// Both operations are published under the constants the senders pass to RPC, which keeps the two
// sides on one spelling.
void TuningOverNetwork::Describe(engine::Fields<TuningOverNetwork>& f) {
  f.Field("bodyColor", &TuningOverNetwork::bodyColor)
      .Field("wheelSize", &TuningOverNetwork::wheelSize)
      .Field("wheelModels", &TuningOverNetwork::wheelModels)
      .ReadOnly("shownWheels", [](const TuningOverNetwork& t) { return t.shownWheels_; })
      .ReadOnly("isMine", &TuningOverNetwork::isMine)
      .Operation(kColorCall, &TuningOverNetwork::SetCarColorRPC)
      .Operation(kWheelsCall, &TuningOverNetwork::SetWheelsRPC);
}

}  // namespace game
