/*
 * Registers four script steps that drive and question the one platform::AdNetwork. Every run
 * function answers nothing on success, or a text saying what went wrong. The two steps that take a
 * kind also carry a check function, and their run functions lean on it: they unwrap the parsed
 * number or kind without testing it again. Closing or watching an ad then runs one frame, so the
 * script's next step already sees the outcome.
 */
#include "game/ads/AdScriptSteps.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "platform/ads/AdNetwork.h"

namespace game {
namespace {

using engine::ScriptArgs;
using engine::ScriptContext;
using engine::StepResult;

// The whole text must be a number: "0.5" gives 0.5, while "0.5x" leaves the end pointer on the x
// and gives nothing. The finite test is needed because strtod also accepts "inf" and "nan".
std::optional<double> Number(const std::string& s) {
  if (s.empty()) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (!end || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}

constexpr const char* kKinds = "interstitial, rewarded, banner, native, appopen";

// Nothing means the kind is valid. "all" passes only with allToo: a setting can go to every kind
// at once, but an expectation asks about a single one.
StepResult CheckKind(const std::string& kind, bool allToo) {
  if (platform::AdKindFromName(kind) || (allToo && kind == "all")) return std::nullopt;
  return "unknown kind of ad '" + kind + "' (" + kKinds + (allToo ? ", all)" : ")");
}

}  // namespace

void AddAdSteps(engine::ScriptSteps& steps) {
  steps.Add(
      "ads KIND fill|fail|latency|showfail VALUE",
      [](ScriptContext&, const ScriptArgs& a) -> StepResult {
        std::string error;
        if (!platform::AdNetwork::Instance().Set(a.word(0), a.word(1), *Number(a.word(2)), &error)) return error;
        return std::nullopt;
      },
      [](const ScriptArgs& a) -> StepResult {
        if (auto bad = CheckKind(a.word(0), true)) return bad;
        auto v = Number(a.word(2));
        if (!v) return "ads " + a.word(1) + " needs a number, got '" + a.word(2) + "'";
        // Everything but latency is a share, so "fail 1.5" is refused while "latency 1.5" passes.
        // Both ends of each range are allowed.
        const bool share = a.word(1) != "latency";
        if (*v < 0 || (share && *v > 1) || (!share && *v > 3600))
          return a.word(1) + (share ? " is a share from 0 to 1" : " is seconds from 0 to 3600") + ", got " + a.word(2);
        return std::nullopt;
      });
  steps.Add("ad close", [](ScriptContext& run, const ScriptArgs&) -> StepResult {
    if (!platform::AdNetwork::Instance().Close()) return std::string("no ad on screen to close");
    run.RunFrames(1);  // its closed event arrives at the end of that frame
    return std::nullopt;
  });
  steps.Add("ad watch", [](ScriptContext& run, const ScriptArgs&) -> StepResult {
    platform::AdNetwork& network = platform::AdNetwork::Instance();
    // A refusal has two causes, no ad on screen or one of another kind; showingKind tells them
    // apart for the message.
    if (!network.WatchToEnd()) {
      auto kind = network.showingKind();
      if (kind) return std::string("the ad on screen is an ") + platform::AdKindName(*kind) + " ad, not a rewarded one";
      return std::string("no rewarded ad on screen to watch");
    }
    run.RunFrames(1);  // the reward and the close arrive at the end of that frame
    return std::nullopt;
  });
  steps.Add(
      "expect ad KIND showing|loaded|none",
      [](ScriptContext&, const ScriptArgs& a) -> StepResult {
        platform::AdNetwork& network = platform::AdNetwork::Instance();
        const platform::AdKind kind = *platform::AdKindFromName(a.word(0));
        const bool showing = network.Showing(kind), loaded = network.AnyLoaded(kind);
        const std::string& want = a.word(1);
        // Showing and loaded can hold together, with one ad on screen and another of its kind
        // ready; then either expectation passes. "none" needs both to be false.
        const bool ok = want == "showing" ? showing : want == "loaded" ? loaded : (!showing && !loaded);
        if (ok) return std::nullopt;
        return std::string(platform::AdKindName(kind)) + " ad: expected " + want + ", but it is " +
               (showing ? "showing" : loaded ? "loaded" : "none");
      },
      [](const ScriptArgs& a) { return CheckKind(a.word(0), false); });
}

}  // namespace game
