/*
 * Adds up distance from the body's velocity and formats it. Start must run first: it finds the
 * label and loads the stored reading that Step then grows.
 */
#include "platform/vehicle/Odometer.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Preferences.h"
#include "engine/core/Scene.h"

namespace platform {

void Odometer::Start() {
  auto tagged = engine::FindAllWithTag("km_text");
  if (!tagged.empty()) {
    displayObject = tagged.front();
    displayLabel = tagged.front()->GetComponent<engine::Text>();
  }
  if (auto* prefs = engine::Engine::Get().preferences()) distance = double(prefs->GetFloat("km"));
}

void Odometer::Step(const engine::Vec3& velocity) {
  speed = glm::length(velocity) * 3.6f;
  // Written as a negation so that a NaN speed is turned away too.
  if (!(speed > 5)) return;
  // Each call counts as 0.01 s, which is 1/360000 of an hour: 72 km/h adds 0.0002 km.
  distance += double(speed) / 360000.0;
  if (!displayObject) return;
  if (engine::Text* t = displayLabel.Get()) t->text = Label(distance);
  if (auto* prefs = engine::Engine::Get().preferences()) prefs->SetFloat("km", float(distance));
}

std::string Odometer::Label(double km) {
  if (!std::isfinite(km)) km = 0;
  // A hair over the cut so a reading stored as 3.1299999 still shows 3.13.
  long long hundredths = (long long)std::floor(std::abs(km) * 100.0 + 1e-4);
  long long whole = hundredths / 100, frac = hundredths % 100;
  std::string out = (km < 0 && hundredths > 0 ? "-" : "") + std::to_string(whole);
  // 3.10 becomes 3.1, while 3.05 keeps its leading zero.
  if (frac != 0) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02lld", frac);
    std::string f = buf;
    if (f.back() == '0') f.pop_back();
    out += "." + f;
  }
  return out + " km";
}

}  // namespace platform
