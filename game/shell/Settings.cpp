/*
 * Turns the settings file into values, puts those values into the engine and writes them back when
 * they change. Open parses the text over the defaults and applies the result; Change edits a copy,
 * applies the differences and marks the settings dirty, and the frame-end hook or the destructor
 * then saves. Parsing refuses bad values one by one and collects messages, which also decide
 * whether the old file is set aside before it is replaced. Open must run first, since it sets the
 * path and installs the hooks.
 */
#include "game/shell/Settings.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/audio/AudioOutput.h"
#include "engine/core/Application.h"
#include "engine/core/BoundedRead.h"
#include "engine/core/Engine.h"
#include "engine/core/JsonValue.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/render/RenderSystem.h"
#include "platform/vehicle/VehicleSettings.h"

namespace game {

using engine::Value;
namespace fs = std::filesystem;

namespace {

constexpr size_t kFileLimit = 1 << 20;
// Indexed by the number of a GraphicsLevel, so the order must follow the enum and match the word
// list in ParseSettings.
constexpr const char* kGraphicsNames[kGraphicsLevelCount] = {"low", "medium", "high", "custom"};
constexpr int kVersion = 1;

std::string Quoted(const Value& v) { return engine::SceneText(v); }

// Reads one value of the file, or says why it is refused.
struct Reader {
  // Both members are references: a Reader must not outlive the parsed map or the error list it was
  // given.
  const Value::Map& map;
  std::vector<std::string>& errors;
  std::string prefix;

  const Value* Take(const char* key) const {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
  }
  // The callers pass the value still held in the setting, since a refused entry leaves it
  // untouched.
  void Refuse(const std::string& key, const std::string& want, const Value& got, const std::string& kept) const {
    errors.push_back(prefix + key + ": expected " + want + ", got " + Quoted(got) + "; keeping " + kept);
  }
  void Number(const char* key, float& out, float lo, float hi) const {
    const Value* v = Take(key);
    if (!v) return;
    // Both bounds are allowed, and the finite test comes before the conversion to float. A key
    // that is absent returned above without an error, leaving the default.
    if (v->isNumber() && std::isfinite(v->number()) && v->number() >= lo && v->number() <= hi) {
      out = float(v->number());
      return;
    }
    char range[64];
    std::snprintf(range, sizeof range, "a number from %g to %g", double(lo), double(hi));
    Refuse(key, range, *v, Quoted(Value(double(out))));
  }
  void Flag(const char* key, bool& out) const {
    const Value* v = Take(key);
    if (!v) return;
    if (v->isBool()) {
      out = v->boolean();
      return;
    }
    Refuse(key, "true or false", *v, out ? "true" : "false");
  }
  // Stores the position of the matching word, so "wheel" for steering gives 2. On entry out must
  // already be a valid index into words, because the refusal message looks up the word being kept.
  template <size_t N>
  void Word(const char* key, int& out, const std::array<const char*, N>& words) const {
    const Value* v = Take(key);
    if (!v) return;
    if (v->isText())
      for (size_t i = 0; i < N; ++i)
        if (v->text() == words[i]) {
          out = int(i);
          return;
        }
    std::string want = "one of";
    for (size_t i = 0; i < N; ++i) want += std::string(i ? ", " : " ") + "\"" + words[i] + "\"";
    Refuse(key, want, *v, Quoted(Value(words[size_t(out)])));
  }
};

void ReadQuality(const Value& v, engine::RenderQuality& q, std::vector<std::string>& errors) {
  if (!v.isMap()) {
    errors.push_back("customGraphics: expected an object, got " + Quoted(v) + "; keeping the defaults");
    return;
  }
  Reader r{v.map(), errors, "customGraphics."};
  r.Number("resolutionScale", q.resolutionScale, 0.5f, 1.0f);
  r.Flag("shadows", q.shadows);
  r.Number("drawDistance", q.drawDistance, 0.3f, 1.5f);
  // Sample counts are a set and not a range, so Number cannot check them: 3 lies between 2 and 4
  // but is refused.
  if (const Value* m = r.Take("msaaSamples")) {
    if (m->isInt() && (m->integer() == 0 || m->integer() == 2 || m->integer() == 4 || m->integer() == 8))
      q.msaaSamples = int(m->integer());
    else
      r.Refuse("msaaSamples", "0, 2, 4 or 8", *m, std::to_string(q.msaaSamples));
  }
  // Unknown names inside this object are reported and dropped, unlike those at the top level,
  // which are carried through to the next save.
  for (const auto& [k, _] : v.map())
    if (k != "resolutionScale" && k != "shadows" && k != "drawDistance" && k != "msaaSamples")
      errors.push_back("customGraphics." + k + ": not a graphics setting; left out");
}

// Replaces the keys of the actions the file names; an action it leaves out keeps what the caller
// passed in. One bad key name refuses that action's whole list, never half of it.
void ReadKeys(const Value& v, std::array<engine::InputMap::Keys, engine::kActionCount>& keys,
              std::vector<std::string>& errors) {
  if (!v.isMap()) {
    errors.push_back("keys: expected an object of actions, got " + Quoted(v) + "; keeping the default keys");
    return;
  }
  for (const auto& [name, list] : v.map()) {
    engine::Action a = engine::ActionFromName(name);
    if (a == engine::Action::Count) {
      errors.push_back("keys." + name + ": not an action; left out");
      continue;
    }
    // Starting from None leaves the second slot empty when the list has a single name.
    engine::InputMap::Keys got{engine::Key::None, engine::Key::None};
    bool ok = list.isList() && !list.list().empty() && list.list().size() <= size_t(engine::InputMap::kKeysPerAction);
    for (size_t i = 0; ok && i < list.list().size(); ++i) {
      const Value& k = list.list()[i];
      got[i] = k.isText() ? engine::KeyFromName(k.text()) : engine::Key::None;
      ok = got[i] != engine::Key::None;
    }
    if (!ok) {
      errors.push_back("keys." + name + ": expected a list of one or two key names (\"w\", \"up\", \"space\"), got " +
                       Quoted(list) + "; keeping the key it had");
      continue;
    }
    // The same key twice counts as one: "w", "w" becomes "w" and an empty slot.
    if (got[1] == got[0]) got[1] = engine::Key::None;
    keys[size_t(a)] = got;
  }
}

// Empty slots are left out, so an action with one key is written as a list of one name, the form
// ReadKeys accepts.
Value KeysValue(const engine::InputMap::Keys& k) {
  Value::List l;
  for (engine::Key key : k)
    if (key != engine::Key::None) l.emplace_back(engine::KeyName(key));
  return l;
}

struct SettingsService {
  Settings settings;
};

}  // namespace

// The clamp keeps a number cast from outside the enum within the table: 9 would give "custom".
const char* GraphicsLevelName(GraphicsLevel g) { return kGraphicsNames[std::clamp(int(g), 0, kGraphicsLevelCount - 1)]; }

engine::RenderQuality PlayerSettings::LevelQuality(GraphicsLevel g) {
  switch (g) {
    case GraphicsLevel::Low: return {0.5f, false, 0.5f, 0};
    case GraphicsLevel::Medium: return {0.75f, true, 0.8f, 2};
    // High and Custom both land here and get the renderer's defaults; quality() answers Custom
    // from customGraphics before asking this function.
    default: return {};
  }
}

engine::RenderQuality PlayerSettings::quality() const {
  return graphics == GraphicsLevel::Custom ? customGraphics : LevelQuality(graphics);
}

std::array<engine::InputMap::Keys, engine::kActionCount> PlayerSettings::DefaultKeys() {
  std::array<engine::InputMap::Keys, engine::kActionCount> k;
  for (int i = 0; i < engine::kActionCount; ++i) k[size_t(i)] = engine::InputMap::DefaultKeys(engine::Action(i));
  return k;
}

// Change uses this to decide whether anything happened. A new field must be compared here too, or
// an edit touching only that field would be thrown away.
bool PlayerSettings::operator==(const PlayerSettings& o) const {
  auto same = [](const engine::RenderQuality& a, const engine::RenderQuality& b) {
    return a.resolutionScale == b.resolutionScale && a.shadows == b.shadows && a.drawDistance == b.drawDistance &&
           a.msaaSamples == b.msaaSamples;
  };
  return graphics == o.graphics && same(customGraphics, o.customGraphics) && musicVolume == o.musicVolume &&
         soundVolume == o.soundVolume && steering == o.steering && touchControlsAlways == o.touchControlsAlways &&
         driving == o.driving && pauseOnFocusLoss == o.pauseOnFocusLoss && keys == o.keys;
}

SettingsText ParseSettings(std::string_view text) {
  SettingsText out;
  Value root;
  try {
    root = engine::ParseJsonValue(text);
  } catch (const std::exception& e) {
    // Nothing has been written to out.values yet, so text that fails to parse yields pure defaults
    // and one error.
    out.errors.push_back(std::string("not a settings file (") + e.what() + "); keeping the defaults");
    return out;
  }
  if (!root.isMap()) {
    out.errors.push_back("expected an object of settings, got " + root.KindName() + "; keeping the defaults");
    return out;
  }
  PlayerSettings& s = out.values;
  Reader r{root.map(), out.errors, ""};
  // Word works on an int, so the enum goes through one and back; a refused word returns the number
  // it started with.
  int graphics = int(s.graphics);
  r.Word("graphics", graphics, std::array<const char*, kGraphicsLevelCount>{"low", "medium", "high", "custom"});
  s.graphics = GraphicsLevel(graphics);
  if (const Value* q = r.Take("customGraphics")) ReadQuality(*q, s.customGraphics, out.errors);
  r.Number("musicVolume", s.musicVolume, 0, 1);
  r.Number("soundVolume", s.soundVolume, 0, 1);
  r.Word("steering", s.steering, kSteeringNames);
  int touch = s.touchControlsAlways ? 1 : 0;
  r.Word("touchControls", touch, std::array<const char*, 2>{"auto", "always"});
  s.touchControlsAlways = touch == 1;
  r.Word("driving", s.driving, kDrivingNames);
  r.Flag("pauseOnFocusLoss", s.pauseOnFocusLoss);
  if (const Value* k = r.Take("keys")) ReadKeys(*k, s.keys, out.errors);
  for (const auto& [k, v] : root.map()) {
    static constexpr std::array<const char*, 11> kKnown = {"version",  "graphics", "customGraphics", "musicVolume",
                                                          "soundVolume", "steering", "touchControls", "driving",
                                                          "pauseOnFocusLoss", "keys", ""};
    // The last slot of kKnown is left out of the search. A new setting must be listed among the
    // others, or it would be both read and kept as unknown, and so written twice.
    if (std::find(kKnown.begin(), kKnown.end() - 1, k) == kKnown.end() - 1) out.unknown[k] = v;
  }
  return out;
}

std::string WriteSettings(const PlayerSettings& s, const Value::Map& unknown) {
  // A list of pairs keeps the lines in the order they are added here.
  std::vector<std::pair<std::string, Value>> lines;
  lines.emplace_back("version", Value(kVersion));
  lines.emplace_back("graphics", Value(GraphicsLevelName(s.graphics)));
  const engine::RenderQuality& q = s.customGraphics;
  lines.emplace_back("customGraphics", Value(Value::Map{{"resolutionScale", Value(double(q.resolutionScale))},
                                                        {"shadows", Value(q.shadows)},
                                                        {"drawDistance", Value(double(q.drawDistance))},
                                                        {"msaaSamples", Value(q.msaaSamples)}}));
  lines.emplace_back("musicVolume", Value(double(s.musicVolume)));
  lines.emplace_back("soundVolume", Value(double(s.soundVolume)));
  // An index outside the table is clamped before the lookup, so a steering value of 7 is written
  // as "wheel".
  lines.emplace_back("steering", Value(kSteeringNames[size_t(std::clamp(s.steering, 0, 2))]));
  lines.emplace_back("touchControls", Value(s.touchControlsAlways ? "always" : "auto"));
  lines.emplace_back("driving", Value(kDrivingNames[size_t(std::clamp(s.driving, 0, 5))]));
  lines.emplace_back("pauseOnFocusLoss", Value(s.pauseOnFocusLoss));
  for (const auto& [k, v] : unknown) lines.emplace_back(k, v);
  std::string out = "{\n";
  // Each line can end in a comma because the keys object always follows.
  for (size_t i = 0; i < lines.size(); ++i) out += "  " + Quoted(Value(lines[i].first)) + ": " + Quoted(lines[i].second) + ",\n";
  // The keys last, one action a line: the part a player edits by hand.
  out += "  \"keys\": {\n";
  for (int a = 0; a < engine::kActionCount; ++a)
    out += std::string("    \"") + engine::ActionName(engine::Action(a)) + "\": " + Quoted(KeysValue(s.keys[size_t(a)])) +
           (a + 1 < engine::kActionCount ? ",\n" : "\n");
  out += "  }\n}\n";
  return out;
}

// ---- the run's settings ----------------------------------------------------------------------

Settings::Settings() = default;
Settings::~Settings() {
  // Catches a change made after the last frame end.
  if (dirty_) Save();
}

Settings& Settings::Get() { return engine::Engine::Get().Service<SettingsService>().settings; }

Settings* Settings::Find() {
  engine::Engine* e = engine::Engine::TryGet();
  auto* s = e ? e->FindService<SettingsService>() : nullptr;
  return s ? &s->settings : nullptr;
}

std::string Settings::DefaultPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Only an absolute path is accepted; an unset, empty or relative variable falls through to the
  // next choice. An empty result makes Open use the defaults and Save write nothing.
  if (xdg && *xdg == '/') return std::string(xdg) + "/drive/settings.json";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::string(home) + "/.config/drive/settings.json";
  return "";
}

void Settings::Open(const std::string& path) {
  path_ = path;
  // Everything from an earlier file is reset first, so opening a second one starts from the
  // defaults and cannot carry over unknown keys or the bad-copy mark.
  values_ = PlayerSettings{};
  unknown_.clear();
  keepBadCopy_ = false;
  std::error_code ec;
  if (!path.empty() && fs::exists(path, ec)) {
    std::string text, why;
    if (!engine::ReadFileBounded(path, kFileLimit, text, why)) {
      engine::Log::Error("Settings " + path + ": cannot be read (" + why + "); playing with the defaults");
      keepBadCopy_ = true;
    } else {
      SettingsText read = ParseSettings(text);
      for (const auto& e : read.errors) engine::Log::Error("Settings " + path + ": " + e);
      keepBadCopy_ = !read.errors.empty();
      values_ = read.values;
      unknown_ = std::move(read.unknown);
    }
  }
  // Loading is not a change: the file is not rewritten until the player edits something, even when
  // parts of it were refused.
  dirty_ = false;
  // The hooks are installed once, however many times Open is called; they read the members when
  // they run, so they follow the latest file.
  if (!hooked_) {
    hooked_ = true;
    engine::Engine& e = engine::Engine::Get();
    e.OnFrameEnd([this] {
      if (dirty_) Save();
    });
    // A new scene draws with the settings' graphics; the rest stays as it is (the city's own
    // behaviour menu changes the preset for the run and reloads the scene).
    engine::SceneManager::sceneLoaded().Subscribe(life_, [this](engine::Scene& scene) {
      engine::RenderSystem::Of(scene).SetQuality(values_.quality());
    });
  }
  Apply();
}

void Settings::Change(const std::function<void(PlayerSettings&)>& edit) {
  // The edit works on a copy, so an edit that throws or changes nothing leaves the settings, the
  // file and the listeners alone.
  PlayerSettings next = values_;
  edit(next);
  if (next == values_) return;
  const PlayerSettings before = values_;
  // Apply reads values_, so the new values go in first; listeners are told last and find the
  // engine already updated.
  values_ = next;
  dirty_ = true;
  Apply(&before);
  changed.Raise();
}

bool Settings::Save() {
  // Cleared before the attempt, so a save that fails logs once and is not repeated at each frame
  // end; the next change tries again.
  dirty_ = false;
  if (path_.empty()) return false;
  std::error_code ec;
  const fs::path file(path_);
  const fs::path dir = file.parent_path();
  // The folder is made only below one that exists (a config folder or a home).
  if (!dir.empty() && !fs::is_directory(dir, ec)) {
    // One missing level above the folder is tolerated: for H/.config/drive either H/.config or H
    // must exist. With both missing, nothing is created.
    if (!fs::is_directory(dir.parent_path(), ec) && !fs::is_directory(dir.parent_path().parent_path(), ec)) {
      engine::Log::Error("Settings " + path_ + ": no folder to keep them in; not saved");
      return false;
    }
    fs::create_directories(dir, ec);
    if (ec) {
      engine::Log::Error("Settings " + path_ + ": cannot make " + dir.string() + " (" + ec.message() + "); not saved");
      return false;
    }
  }
  // The copy has to be made before the rename below replaces the file. Clearing the mark stops
  // later saves from overwriting the .bad copy with a good file.
  if (keepBadCopy_) {
    fs::copy_file(file, path_ + ".bad", fs::copy_options::overwrite_existing, ec);
    if (!ec) engine::Log::Info("Settings: the file refused in part is kept as " + path_ + ".bad");
    keepBadCopy_ = false;
  }
  // Two games saving at once each write a temporary file of their own.
  const std::string temp =
      path_ + ".tmp-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << WriteSettings(values_, unknown_);
    // Flushing pushes buffered text out, so a failed write shows in the stream's state before the
    // test below. The enclosing block then closes the file ahead of the rename.
    out.flush();
    if (!out) {
      engine::Log::Error("Settings " + path_ + ": cannot write " + temp + "; not saved");
      fs::remove(temp, ec);
      return false;
    }
  }
  // The settings file stays as it was until this step, so a failure before or during it costs only
  // the temporary file.
  fs::rename(temp, file, ec);
  if (ec) {
    engine::Log::Error("Settings " + path_ + ": cannot replace the file (" + ec.message() + "); not saved");
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

// Without before, everything is set. With it, keys, steering, driving preset and focus pause are
// set only if they differ, while volumes, the touch flag and graphics are set on each call.
void Settings::Apply(const PlayerSettings* before) const {
  const PlayerSettings& v = values_;
  engine::AudioOutput& audio = engine::AudioOutput::Get();
  audio.SetGroupVolume(engine::AudioGroup::Music, v.musicVolume);
  audio.SetGroupVolume(engine::AudioGroup::Sound, v.soundVolume);
  if (!before || before->keys != v.keys) {
    engine::InputMap& map = engine::InputMap::Get();
    for (int a = 0; a < engine::kActionCount; ++a) map.Set(engine::Action(a), v.keys[size_t(a)]);
  }
  platform::VehicleSettings& vehicle = platform::VehicleSettings::Get();
  if (!before || before->steering != v.steering) vehicle.SetControllerType(v.steering);
  if (!before || before->driving != v.driving) vehicle.SetBehaviorType(v.driving);
  vehicle.touchControlsForced = v.touchControlsAlways;
  if (!before || before->pauseOnFocusLoss != v.pauseOnFocusLoss) engine::Application::SetPauseOnFocusLoss(v.pauseOnFocusLoss);
  // This reaches the active scene only; scenes loaded later get the same quality from the hook
  // installed in Open.
  engine::RenderSystem::Of(engine::SceneManager::active()).SetQuality(v.quality());
}

}  // namespace game
