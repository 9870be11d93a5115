/*
 * Adds one script step that turns the wheel. The second callback checks the word and the first
 * runs the step, setting the scroll inside a frame; the first dereferences the parsed number
 * directly, so the check must have passed before it.
 */
#include "game/map/MapScriptSteps.h"

#include <cmath>
#include <cstdlib>

#include "engine/core/Input.h"
#include "engine/core/ScriptHooks.h"

namespace game {
namespace {

std::optional<double> Notches(const std::string& word) {
  char* end = nullptr;
  const double v = std::strtod(word.c_str(), &end);
  // The whole word must be a finite number: "3x" stops at the x and is refused.
  if (word.empty() || *end != '\0' || !std::isfinite(v) || std::abs(v) > 1000) return std::nullopt;
  return v;
}

}  // namespace

void AddMapSteps(engine::ScriptSteps& steps) {
  // The wheel turned by NOTCHES (away from the player: positive) during one frame.
  steps.Add(
      "scroll NOTCHES",
      [](engine::ScriptContext& run, const engine::ScriptArgs& a) -> engine::StepResult {
        const float notches = float(*Notches(a.word(0)));
        if (!run.RunInFrame([notches] { engine::Input::state().scroll = {0, notches}; })) return "the game has quit";
        return std::nullopt;
      },
      [](const engine::ScriptArgs& a) -> engine::StepResult {
        if (!Notches(a.word(0))) return "scroll needs a number of notches from -1000 to 1000, got '" + a.word(0) + "'";
        return std::nullopt;
      });
}

}  // namespace game
