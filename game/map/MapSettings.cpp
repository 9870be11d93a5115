/*
 * Turns JSON text into the two settings records and registers the loaders that find them by
 * resource path. ParseStorage and ParseLevelMapSettings each give Parse a table from key to
 * setter; Parse starts from a default record, applies what fits and collects a line for what does
 * not. LoadRecord feeds a file's text through them and logs those lines, and a level record that
 * it cannot give is asked of generate.
 */
#include "game/map/MapSettings.h"

#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>

#include "engine/core/JsonValue.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"

namespace game {
namespace {

// One setter a key; each throws engine::FieldError when the value does not fit.
template <class R>
using Setters = std::map<std::string, std::function<void(R&, const engine::Value&)>>;

// The setter picks its codec from the member's own type, so one helper serves numbers, colours,
// pictures and templates alike.
template <class M>
auto Plain(M member) {
  return [member](auto& r, const engine::Value& v) {
    engine::FieldContext none;
    engine::FieldCodec<std::remove_cvref_t<decltype(r.*member)>>::Set(r.*member, v, none);
  };
}
template <class M>
auto KeyField(M member) {
  return [member](auto& r, const engine::Value& v) {
    if (!v.isText()) throw engine::FieldError("a key name, such as \"m\"");
    const engine::Key k = engine::KeyFromName(v.text());
    // Key::None is how an unknown name shows here, so it is refused and the field keeps its
    // default.
    if (k == engine::Key::None) throw engine::FieldError("no key '" + v.text() + "'");
    r.*member = k;
  };
}

template <class R>
R Parse(const std::string& json, const Setters<R>& setters, std::string* errors) {
  R record;
  auto fail = [&](const std::string& line) {
    // Lines are joined by newlines with none at the end, so an empty string still means no errors;
    // a caller may pass null to ignore them.
    if (errors) *errors += (errors->empty() ? "" : "\n") + line;
  };
  engine::Value root;
  try {
    root = engine::ParseJsonValue(json);
  } catch (const std::runtime_error& e) {  // the parser's refusal
    fail(e.what());
    return record;
  }
  if (!root.isMap()) {
    fail("not an object");
    return record;
  }
  for (const auto& [key, value] : root.map()) {
    auto it = setters.find(key);
    if (it == setters.end()) {
      fail(key + ": no such setting");
      continue;
    }
    // Caught inside the loop so that one bad value costs only its own field and the rest are still
    // read.
    try {
      it->second(record, value);
    } catch (const engine::FieldError& e) {
      fail(key + ": " + e.what());
    }
  }
  return record;
}

template <class R>
std::shared_ptr<R> LoadRecord(const std::string& path, R (*parse)(const std::string&, std::string*)) {
  // Only plain names below map/: a path cannot leave the asset folder.
  if (path.rfind("map/", 0) != 0 || path.find("..") != std::string::npos) return nullptr;
  std::ifstream in(engine::Resources::AssetDir() + "/" + path + ".json", std::ios::binary);
  if (!in) return nullptr;
  std::stringstream text;
  text << in.rdbuf();
  std::string errors;
  auto r = std::make_shared<R>(parse(text.str(), &errors));
  if (!errors.empty()) engine::Log::Error("Map settings '" + path + "': " + errors);
  return r;
}

}  // namespace

// A field missing from this table cannot be set from JSON: its key is reported as an unknown
// setting.
Storage ParseStorage(const std::string& json, std::string* errors) {
  const Setters<Storage> setters = {
      {"mapIconsScaling", Plain(&Storage::mapIconsScaling)},
      {"navigatorIconsScaling", Plain(&Storage::navigatorIconsScaling)},
      {"linesColor", Plain(&Storage::linesColor)},
      {"lineWidthInPx", Plain(&Storage::lineWidthInPx)},
      {"busIconAngleOffset", Plain(&Storage::busIconAngleOffset)},
      {"allowDragMapByMouse", Plain(&Storage::allowDragMapByMouse)},
      {"mapZoomSpeed", Plain(&Storage::mapZoomSpeed)},
      {"playerIcon", Plain(&Storage::playerIcon)},
      {"targetIcon", Plain(&Storage::targetIcon)},
      {"navigatorZoom", Plain(&Storage::navigatorZoom)},
      {"rebuildLineEverySeconds", Plain(&Storage::rebuildLineEverySeconds)},
      {"useThreadingForOptimization", Plain(&Storage::useThreadingForOptimization)},
      {"showMapKey", KeyField(&Storage::showMapKey)},
      {"showNavigatorKey", KeyField(&Storage::showNavigatorKey)},
      {"iconTemplate", Plain(&Storage::iconTemplate)},
      {"lineTemplate", Plain(&Storage::lineTemplate)},
      {"connectorCircleTemplate", Plain(&Storage::connectorCircleTemplate)},
  };
  return Parse(json, setters, errors);
}

LevelMapSettings ParseLevelMapSettings(const std::string& json, std::string* errors) {
  const Setters<LevelMapSettings> setters = {
      {"baseOffset", Plain(&LevelMapSettings::baseOffset)},
      {"realMapScale", Plain(&LevelMapSettings::realMapScale)},
      {"mapSprite", Plain(&LevelMapSettings::mapSprite)},
  };
  return Parse(json, setters, errors);
}

void RegisterMapSettingsLoaders(std::function<std::shared_ptr<LevelMapSettings>(const std::string&)> generate) {
  engine::Resources::AddLoader<Storage>([](const std::string& p) { return LoadRecord<Storage>(p, ParseStorage); });
  engine::Resources::AddLoader<LevelMapSettings>([generate](const std::string& p) {
    // Null comes from a refused path or a file that does not open. A file with broken JSON still
    // gives a record of defaults, so its errors are logged and generate is not asked.
    auto r = LoadRecord<LevelMapSettings>(p, ParseLevelMapSettings);
    if (!r && generate) r = generate(p);
    return r;
  });
}

}  // namespace game
