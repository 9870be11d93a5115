/*
 * Connects the script runner to the game: scripts read and write the profile through ProfileStore,
 * and gain the game's own steps. AddSteps collects the steps of the other game areas and adds two
 * here, one for the autopilot and one for colours. A StepResult is empty on success and otherwise
 * holds the reason as text. LocalPlayerCar and Autopilot keep no state and look the car up in the
 * scene at each call.
 */
#include "game/ScriptHooks.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/ads/AdScriptSteps.h"
#include "game/events/EventScriptSteps.h"
#include "game/map/MapScriptSteps.h"
#include "game/net/OnlineScriptSteps.h"
#include "game/shell/ProfileStore.h"
#include "game/world/WorldScriptSteps.h"
#include "platform/vehicle/ChaseCamera.h"
#include "platform/vehicle/VehicleAIDriver.h"
#include "platform/vehicle/VehicleController.h"
#include "platform/vehicle/WaypointsContainer.h"

namespace game {
namespace {

std::string ColorText(const engine::Color& c) {
  return engine::PreferenceFloatText(c.r) + "," + engine::PreferenceFloatText(c.g) + "," + engine::PreferenceFloatText(c.b) +
         "," + engine::PreferenceFloatText(c.a);
}

// The tolerance is 0.0001 up to a size of 1 and grows with the wanted value beyond: 0.5 accepts
// about 0.4999 to 0.5001, 200 accepts 0.02 either way. A NaN never matches.
bool Close(float got, float want) { return std::abs(got - want) <= 1e-4f * std::max(1.0f, std::abs(want)); }

class GameScriptHooks : public engine::ScriptHooks {
 public:
  engine::StepResult SetProfile(const std::string& key, const engine::PreferenceValue& value) override {
    // Checked before the write, so a refused change of kind leaves the stored value alone. Without
    // preferences there is no kind to compare and the check is skipped.
    if (auto* prefs = engine::Engine::Get().preferences())
      if (auto refused = engine::KindChangeError(key, prefs->KindOf(key), value)) return refused;
    switch (value.kind) {
      case engine::PreferenceValue::Kind::Int: ProfileStore::WriteInt(key, value.integer); break;
      case engine::PreferenceValue::Kind::Float: ProfileStore::WriteFloat(key, value.number); break;
      case engine::PreferenceValue::Kind::Text: ProfileStore::WriteText(key, value.text); break;
      case engine::PreferenceValue::Kind::Color: ProfileStore::WriteColor(key, value.color); break;
    }
    return std::nullopt;
  }

  std::optional<std::string> ProfileText(const std::string& key) override {
    // An absent key gives no value, which keeps it apart from a key that holds an empty text.
    if (!ProfileStore::Contains(key)) return std::nullopt;
    auto* prefs = engine::Engine::Get().preferences();
    // The stored kind picks the reader, and numbers are turned into text here. A kind other than
    // Int or Float, or having no preferences, goes to ReadText.
    auto kind = prefs ? prefs->KindOf(key) : engine::Preferences::Kind::Text;
    if (kind == engine::Preferences::Kind::Int) return std::to_string(ProfileStore::ReadInt(key));
    if (kind == engine::Preferences::Kind::Float) return engine::PreferenceFloatText(ProfileStore::ReadFloat(key));
    return ProfileStore::ReadText(key);
  }

  void AddSteps(engine::ScriptSteps& steps) override {
    AddAdSteps(steps);
    AddWorldSteps(steps);
    AddMapSteps(steps);
    AddOnlineSteps(steps);
    AddEventSteps(steps);
    // The player's car driven by the vehicle package's AI driver along a waypoint container.
    steps.Add("autopilot NAME|off", [](engine::ScriptContext& run, const engine::ScriptArgs& a) -> engine::StepResult {
      // The lambda holds run by reference; Autopilot calls it before returning and does not keep
      // it.
      return Autopilot(a.word(0), [&run](const std::string& n) { return run.Find(n); });
    });
    // The colour as the game reads it: the same decoding, the same error lines in the log.
    steps.Add(
        "expect color KEY R,G,B,A",
        [](engine::ScriptContext&, const engine::ScriptArgs& a) -> engine::StepResult {
          const std::string& key = a.word(0);
          // The dereference needs text that parses as a colour, which the check given as the
          // step's last argument tests.
          engine::Color want = *engine::ParseColorText(a.word(1));
          // Marked just before the read, so that the failure message quotes only error lines
          // logged from here on, such as a complaint about the stored text.
          uint64_t mark = engine::Log::Written();
          engine::Color got = ProfileStore::ReadColor(key);
          if (Close(got.r, want.r) && Close(got.g, want.g) && Close(got.b, want.b) && Close(got.a, want.a)) return std::nullopt;
          std::string said;
          for (const auto& line : engine::Log::CapturedSince(mark))
            if (line.level == engine::LogLevel::Error) said += (said.empty() ? "" : "; ") + line.text;
          return "colour " + key + ": expected " + a.word(1) + ", got " + ColorText(got) +
                 (said.empty() ? "" : " (the read logged: " + said + ")");
        },
        [](const engine::ScriptArgs& a) -> engine::StepResult {
          if (!engine::ValidPreferenceKey(a.word(0))) return "not a profile key: \"" + a.word(0) + "\"";
          if (!engine::ParseColorText(a.word(1))) return "\"" + a.word(1) + "\" is not a colour; give four numbers r,g,b,a";
          return std::nullopt;
        });
  }
};

}  // namespace

// Tries the chase camera's current car, then objects tagged "Player", then whatever
// VehicleController is found. The first two must carry a VehicleController, so a tagged object
// without one is passed over. The last step can return a car that is not tagged as the player's;
// null means the search found no controller at all.
engine::Object* LocalPlayerCar() {
  if (auto* cam = engine::FindObjectOfType<platform::ChaseCamera>())
    if (engine::Object* car = cam->currentPlayerCar(); car && car->GetComponent<platform::VehicleController>()) return car;
  for (engine::Object* o : engine::FindAllWithTag("Player"))
    if (o->GetComponent<platform::VehicleController>()) return o;
  auto* c = engine::FindObjectOfType<platform::VehicleController>();
  return c ? &c->object() : nullptr;
}

// Each check comes before SetAutopilot, so a refused call leaves the car's present autopilot as it
// was. A car is needed even for "off".
engine::StepResult Autopilot(const std::string& containerOrOff, const std::function<engine::Object*(const std::string&)>& find) {
  engine::Object* car = LocalPlayerCar();
  if (!car) return std::string("no player car in the scene");
  // Tested before the lookup, so an object named "off" cannot be chosen as a container.
  if (containerOrOff == "off") {
    platform::SetAutopilot(*car, nullptr);
    return std::nullopt;
  }
  engine::Object* o = find(containerOrOff);
  if (!o) return "no active object '" + containerOrOff + "'";
  auto* container = o->GetComponent<platform::WaypointsContainer>();
  if (!container) return "'" + containerOrOff + "' is not a waypoint container";
  // One waypoint makes no path, so at least two are asked for.
  if (container->Waypoints().size() < 2) return "'" + containerOrOff + "' holds fewer than two waypoints";
  platform::SetAutopilot(*car, container);
  return std::nullopt;
}

std::unique_ptr<engine::ScriptHooks> MakeScriptHooks() { return std::make_unique<GameScriptHooks>(); }

}  // namespace game
