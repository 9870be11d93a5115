#include "game/ads/AdScriptSteps.h"

#include <cmath>
#include <cstdlib>

#include "platform/ads/AdNetwork.h"

namespace game {
namespace {

bool ParseNumber(const std::string& s, double* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  *out = std::strtod(s.c_str(), &end);
  return end && *end == '\0' && std::isfinite(*out);
}

}  // namespace

bool RunAdScriptStep(const std::vector<std::string>& w, const std::function<void(int)>& runFrames, std::string* error) {
  if (w.empty()) return false;
  const bool expectAd = w[0] == "expect" && w.size() >= 2 && w[1] == "ad";
  if (w[0] != "ads" && w[0] != "ad" && !expectAd) return false;
  platform::AdNetwork& network = platform::AdNetwork::Instance();

  if (w[0] == "ads") {
    double value = 0;
    if (w.size() != 4) return *error = "ads needs a kind, a setting and a value (ads interstitial fill 0.5)", true;
    if (!ParseNumber(w[3], &value)) return *error = "ads " + w[1] + " " + w[2] + " needs a number, got '" + w[3] + "'", true;
    network.Set(w[1], w[2], value, error);
    return true;
  }
  if (w[0] == "ad") {
    if (w.size() != 2 || (w[1] != "close" && w[1] != "watch")) return *error = "ad needs close or watch", true;
    if (w[1] == "close" && !network.Close()) return *error = "no ad on screen to close", true;
    if (w[1] == "watch" && !network.WatchToEnd()) {
      auto kind = network.showingKind();
      *error = kind ? std::string("the ad on screen is an ") + platform::AdKindName(*kind) + " ad, not a rewarded one"
                    : std::string("no rewarded ad on screen to watch");
      return true;
    }
    runFrames(1);  // its events arrive at the end of that frame
    return true;
  }
  // expect ad KIND showing|loaded|none
  if (w.size() != 4 || (w[3] != "showing" && w[3] != "loaded" && w[3] != "none"))
    return *error = "expect ad needs a kind and showing, loaded or none", true;
  auto kind = platform::AdKindFromName(w[2]);
  if (!kind) return *error = "unknown kind of ad '" + w[2] + "' (interstitial, rewarded, banner, native, appopen)", true;
  const bool showing = network.Showing(*kind), loaded = network.AnyLoaded(*kind);
  const std::string now = showing ? "showing" : loaded ? "loaded" : "none";
  bool ok = w[3] == "showing" ? showing : w[3] == "loaded" ? loaded : (!showing && !loaded);
  if (!ok) *error = std::string(platform::AdKindName(*kind)) + " ad: expected " + w[3] + ", but it is " + now;
  return true;
}

}  // namespace game
