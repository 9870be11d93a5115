/*
 * Adds script steps that place and drive the local player's car. Each step finds the car anew
 * through LocalPlayerCar and returns a message on failure or an empty result on success. Steps
 * with numeric words also pass a checking function that parses them with Number; the running
 * function then parses them again and relies on the check having passed. Placing goes through
 * PutCar, and steering and gas go through Drive, which lets the game run while it holds the
 * inputs.
 */
#include "game/world/WorldScriptSteps.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/core/Object.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/core/Scene.h"
#include "game/ScriptHooks.h"
#include "platform/vehicle/ChaseCamera.h"
#include "platform/vehicle/VehicleController.h"

namespace game {
namespace {

// The whole word must be a number within lo and hi, both included, so "12x" is refused. Empty text
// needs its own test because strtod stops at its terminator, just as after a full parse. NaN needs
// isfinite, because both range comparisons are false for it.
std::optional<double> Number(const std::string& s, double lo, double hi) {
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (s.empty() || *end != '\0' || !std::isfinite(v) || v < lo || v > hi) return std::nullopt;
  return v;
}

// Walks up the parents, so root counts as within itself, and a null object gives false.
bool Within(const engine::Object* o, const engine::Object* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}

// The car on the ground under `at`, turned to `heading` degrees about the vertical, at rest.
void PutCar(engine::Object& car, engine::Vec3 at, float heading) {
  // Used when the ray meets nothing but the car: the given height then stands in for the ground.
  float ground = at.y;
  // The ray starts 50 above the point and ends 150 below it: for a height of 10 it runs from 60 to
  // -140. The car's own colliders are skipped, or it would be set on top of itself. Taking the
  // first other hit relies on the nearest coming first.
  for (const auto& hit : engine::Physics::RaycastAll(at + engine::Vec3(0, 50, 0), {0, -1, 0}, 200))
    if (!Within(hit.object(), &car)) {
      ground = hit.point.y;
      break;
    }
  car.transform().SetPositionAndRotation({at.x, ground + 0.5f, at.z}, engine::AngleAxis(heading, engine::kUp));
  if (auto* body = car.GetComponent<engine::Rigidbody>()) {
    body->SetVelocity({0, 0, 0});
    body->SetAngularVelocity({0, 0, 0});
  }
  // The camera is given the car again only if it already follows this one, so placing another car
  // does not take over the view.
  if (auto* cam = engine::FindObjectOfType<platform::ChaseCamera>(); cam && cam->currentPlayerCar() == &car) cam->SetPlayerCar(&car);
}

engine::StepResult NoCar() { return std::string("no player car in the scene"); }

// Holds driving inputs from the script for some seconds, then hands the car back to the player.
engine::StepResult Drive(engine::ScriptContext& run, float gas, float steer, double seconds) {
  engine::Object* car = LocalPlayerCar();
  auto* c = car ? car->GetComponent<platform::VehicleController>() : nullptr;
  if (!c) return NoCar();
  // The scene runs during RunSeconds and the car may be gone afterwards, so the pointer is fetched
  // again through this Ref.
  engine::Ref<platform::VehicleController> held(c);
  // The earlier state is put back at the end rather than plain false, so a car that was already
  // under external control stays so.
  const bool wasExternal = c->externalController;
  c->SetExternalController(true);
  c->gasInput = gas, c->steerInput = steer, c->brakeInput = 0;
  run.RunSeconds(seconds);
  if (auto* live = held.Get()) {
    // Inputs are cleared before control is returned, so the script's gas or steering does not
    // carry on.
    live->gasInput = 0, live->steerInput = 0;
    live->SetExternalController(wasExternal);
  }
  return std::nullopt;
}

}  // namespace

void AddWorldSteps(engine::ScriptSteps& steps) {
  steps.Add("place NAME", [](engine::ScriptContext& run, const engine::ScriptArgs& a) -> engine::StepResult {
    engine::Object* target = run.Find(a.word(0), true);
    if (!target) return "no object '" + a.word(0) + "'";
    engine::Object* car = LocalPlayerCar();
    if (!car) return NoCar();
    engine::Vec3 f = target->transform().forward();
    // atan2 takes x before z to match HEADING: facing (0, 0, 1) gives 0 and (1, 0, 0) gives 90.
    // The target's pitch is dropped.
    PutCar(*car, target->transform().position(), float(glm::degrees(std::atan2(f.x, f.z))));
    return std::nullopt;
  });
  steps.Add(
      "place X Y Z HEADING",
      [](engine::ScriptContext&, const engine::ScriptArgs& a) -> engine::StepResult {
        engine::Object* car = LocalPlayerCar();
        if (!car) return NoCar();
        // Number is dereferenced without a test because the checker below refuses bad words; keep
        // the bounds in both places the same.
        PutCar(*car, {float(a.number(0)), float(a.number(1)), float(*Number(a.word(2), -1e6, 1e6))},
               float(*Number(a.word(3), -3600, 3600)));
        return std::nullopt;
      },
      [](const engine::ScriptArgs& a) -> engine::StepResult {
        if (!Number(a.word(2), -1e6, 1e6)) return "Z is a position in metres, got '" + a.word(2) + "'";
        if (!Number(a.word(3), -3600, 3600)) return "HEADING is degrees about the vertical (0 = +z, 90 = +x), got '" + a.word(3) + "'";
        return std::nullopt;
      });
  steps.Add(
      "speed KMH",
      [](engine::ScriptContext&, const engine::ScriptArgs& a) -> engine::StepResult {
        engine::Object* car = LocalPlayerCar();
        auto* body = car ? car->GetComponent<engine::Rigidbody>() : nullptr;
        if (!body) return NoCar();
        // Dividing by 3.6 turns km/h into m/s, so 90 becomes 25; a negative value drives
        // backwards. The whole velocity is replaced, including any fall.
        body->SetVelocity(car->transform().forward() * float(*Number(a.word(0), -1000, 1000) / 3.6));
        return std::nullopt;
      },
      [](const engine::ScriptArgs& a) -> engine::StepResult {
        if (!Number(a.word(0), -1000, 1000)) return "KMH is a speed from -1000 to 1000 km/h, got '" + a.word(0) + "'";
        return std::nullopt;
      });
  steps.Add(
      "steer VALUE S",
      [](engine::ScriptContext& run, const engine::ScriptArgs& a) -> engine::StepResult {
        // Gas is held at 0 while steering, so the car only rolls on with the speed it has.
        return Drive(run, 0, float(*Number(a.word(0), -1, 1)), a.number(1));
      },
      [](const engine::ScriptArgs& a) -> engine::StepResult {
        if (!Number(a.word(0), -1, 1)) return "steering goes from -1 (left) to 1 (right), got '" + a.word(0) + "'";
        return std::nullopt;
      });
  steps.Add(
      "gas VALUE S",
      [](engine::ScriptContext& run, const engine::ScriptArgs& a) -> engine::StepResult {
        return Drive(run, float(*Number(a.word(0), 0, 1)), 0, a.number(1));
      },
      [](const engine::ScriptArgs& a) -> engine::StepResult {
        if (!Number(a.word(0), 0, 1)) return "gas goes from 0 to 1, got '" + a.word(0) + "'";
        return std::nullopt;
      });
}

}  // namespace game
