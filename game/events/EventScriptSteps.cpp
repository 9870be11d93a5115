/*
 * Adds two script steps that track the wallet between calls and print progress. Both closures
 * share one tally, so a summary continues from the last stage, and the tally lives as long as the
 * steps do. Whichever step runs first fixes the opening balance.
 */
#include "game/events/EventScriptSteps.h"

#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "game/shell/Wallet.h"

namespace game {

namespace {

// The money at each stage line of one script run. Gains and costs add up between stage lines,
// so a stage that earns and spends shows what it left.
struct Tally {
  int count = 0;
  int64_t first = 0, last = 0, earned = 0, spent = 0;

  // Takes the balance, not the change. From 1000, noting 1250 and then 1100 gives 250 earned and
  // 150 spent.
  void Note(int64_t money) {
    const int64_t change = money - last;
    if (change > 0) earned += change;
    if (change < 0) spent -= change;
    last = money;
  }
};

// Flushing at once lets a reader of the output see each line as it happens.
void Say(const std::string& line) {
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
  engine::Log::Info(line);
}

std::string Signed(int64_t v) { return (v >= 0 ? "+" : "") + std::to_string(v); }

}  // namespace

void AddEventSteps(engine::ScriptSteps& steps) {
  auto tally = std::make_shared<Tally>();
  steps.Add("stage TEXT...", [tally](engine::ScriptContext&, const engine::ScriptArgs& a) -> engine::StepResult {
    const int64_t money = Wallet::Balance();
    if (tally->count == 0) tally->first = tally->last = money;
    // Must be read before Note, which moves last to the new balance.
    const int64_t change = money - tally->last;
    tally->Note(money);
    ++tally->count;
    Say("stage " + std::to_string(tally->count) + ": " + a.rest(0) + " (money " + std::to_string(money) +
        (tally->count > 1 ? ", " + Signed(change) : "") + ")");
    return std::nullopt;
  });
  steps.Add("summary", [tally](engine::ScriptContext&, const engine::ScriptArgs&) -> engine::StepResult {
    const int64_t money = Wallet::Balance();
    if (tally->count == 0) tally->first = tally->last = money;
    // Counts money moved since the last stage line, which no stage has noted yet.
    tally->Note(money);
    Say("summary: " + std::to_string(tally->count) + " stages; money " + std::to_string(tally->first) + " -> " +
        std::to_string(money) + ": earned " + std::to_string(tally->earned) + ", spent " + std::to_string(tally->spent));
    return std::nullopt;
  });
}

}  // namespace game
