#include "game/ScriptHooks.h"

#include <cstdio>
#include <sstream>

#include "engine/core/Engine.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "game/ads/AdScriptSteps.h"
#include "game/shell/ProfileStore.h"

namespace game {
namespace {

bool ParseFloat(const std::string& s, float* out) {
  char* end = nullptr;
  *out = std::strtof(s.c_str(), &end);
  return !s.empty() && end && *end == '\0';
}

}  // namespace

engine::ScriptHooks MakeScriptHooks() {
  engine::ScriptHooks h;
  h.press = [](engine::Object& o, std::string* why) { return engine::PressUiObject(o, why); };
  h.readText = [](engine::Object& o) -> std::optional<std::string> {
    if (auto* t = o.GetComponent<engine::Text>()) return t->text;
    if (auto* t = o.GetComponentInChildren<engine::Text>()) return t->text;
    return std::nullopt;
  };
  h.setProfile = [](const std::string& key, const std::string& kind, const std::string& value, std::string* err) {
    if (kind == "int") {
      char* end = nullptr;
      long v = std::strtol(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return *err = "not a 32-bit integer: " + value, false;
      ProfileStore::WriteInt(key, int32_t(v));
    } else if (kind == "float") {
      float f;
      if (!ParseFloat(value, &f)) return *err = "not a number: " + value, false;
      ProfileStore::WriteFloat(key, f);
    } else if (kind == "text") {
      ProfileStore::WriteText(key, value);
    } else if (kind == "color") {
      float c[4];
      std::stringstream ss(value);
      std::string part;
      int n = 0;
      while (std::getline(ss, part, ',') && n < 5) {
        if (n == 4 || !ParseFloat(part, &c[n])) return *err = "a colour is r,g,b,a: " + value, false;
        ++n;
      }
      if (n != 4) return *err = "a colour is r,g,b,a: " + value, false;
      ProfileStore::WriteColor(key, {c[0], c[1], c[2], c[3]});
    } else {
      return *err = "unknown kind '" + kind + "' (int, float, text, color)", false;
    }
    return true;
  };
  h.getProfile = [](const std::string& key) -> std::optional<std::string> {
    auto* prefs = engine::Engine::Get().preferences();
    if (!ProfileStore::Contains(key)) return std::nullopt;
    auto kind = prefs ? prefs->KindOf(key) : engine::Preferences::Kind::Text;
    if (kind == engine::Preferences::Kind::Int) return std::to_string(ProfileStore::ReadInt(key));
    if (kind == engine::Preferences::Kind::Float) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.9g", double(ProfileStore::ReadFloat(key)));
      return std::string(buf);
    }
    return ProfileStore::ReadText(key);
  };
  h.gameStep = RunAdScriptStep;
  return h;
}

}  // namespace game
