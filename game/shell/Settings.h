#pragma once
// The player's settings: graphics, volumes, steering, driving behaviour and keys, kept in a
// settings file of their own (JSON, `$XDG_CONFIG_HOME/drive/settings.json`, else
// `~/.config/drive/settings.json`), apart from the profile of progress. The player's name is
// not here: the profile's "PlayerName" is the one name the garage, the settings screen and
// online play use.
//
// A missing file gives the defaults. A file that cannot be read, is not JSON or holds bad
// values keeps every valid value, logs one line per value refused, and is left as it is until
// the player changes a setting; that first save keeps the old file beside it as
// `settings.json.bad`. Keys the game does not know are written back as they were. Every save
// writes a temporary file beside the settings and renames it over them.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/InputMap.h"
#include "engine/core/Ref.h"
#include "engine/core/Value.h"
#include "engine/render/RenderQuality.h"

namespace game {

enum class GraphicsLevel { Low, Medium, High, Custom };
inline constexpr int kGraphicsLevelCount = 4;
const char* GraphicsLevelName(GraphicsLevel g);  // "low", "medium", "high", "custom"

struct PlayerSettings {
  GraphicsLevel graphics = GraphicsLevel::High;
  engine::RenderQuality customGraphics;  // what "custom" draws with
  float musicVolume = 0.8f;              // 0..1
  float soundVolume = 1.0f;              // 0..1
  int steering = 0;                      // the on-screen scheme: 0 buttons, 1 tilt, 2 steering wheel
  bool touchControlsAlways = false;      // on-screen controls even before a touch is seen
  int driving = 2;                       // the driving-behaviour preset (platform::VehicleSettings)
  bool pauseOnFocusLoss = true;
  std::array<engine::InputMap::Keys, engine::kActionCount> keys = DefaultKeys();

  // The graphics level as the renderer takes it.
  engine::RenderQuality quality() const;
  static engine::RenderQuality LevelQuality(GraphicsLevel g);  // custom: the defaults
  static std::array<engine::InputMap::Keys, engine::kActionCount> DefaultKeys();
  bool operator==(const PlayerSettings&) const;
};

// The file's words for the steering schemes and the presets, in their numbers' order.
inline constexpr std::array<const char*, 3> kSteeringNames = {"buttons", "tilt", "wheel"};
inline constexpr std::array<const char*, 6> kDrivingNames = {"simulator", "racing", "semi-arcade", "drift", "fun", "custom"};

struct SettingsText {
  PlayerSettings values;
  std::vector<std::string> errors;  // one a value refused, naming it
  engine::Value::Map unknown;       // keys the game does not know, kept to be written back
};
// Reads a settings file's text over the defaults; never throws.
SettingsText ParseSettings(std::string_view text);
// The file's text: one key a line, the unknown keys after the game's own.
std::string WriteSettings(const PlayerSettings& s, const engine::Value::Map& unknown = {});

// The run's settings (an engine service). Changes apply at once (sound, graphics, steering,
// presets, keys) and are saved at the end of the frame they were made in, when a file is open.
class Settings {
 public:
  static Settings& Get();
  static Settings* Find();  // null when none was made in this engine

  // `$XDG_CONFIG_HOME/drive/settings.json`, else `$HOME/.config/drive/settings.json`; empty
  // when neither folder is known.
  static std::string DefaultPath();

  // Reads the file (absent: the defaults), applies it, and saves changes to it from now on.
  void Open(const std::string& path);
  const std::string& path() const { return path_; }
  const PlayerSettings& values() const { return values_; }

  // The one way to change a setting: edit the values; they apply and are marked for saving.
  void Change(const std::function<void(PlayerSettings&)>& edit);
  // Writes the file now when a change waits (the engine's frame end does it as well).
  bool Save();
  bool dirty() const { return dirty_; }
  // Puts the values into the engine and the vehicle package (and each newly loaded scene's
  // renderer); given the values before a change, only what the change touched, so a preset
  // the city chose for the run outlives a change of the volume.
  void Apply(const PlayerSettings* before = nullptr) const;

  engine::Event<> changed;

  Settings();
  ~Settings();

 private:
  std::string path_;
  PlayerSettings values_;
  engine::Value::Map unknown_;
  bool dirty_ = false;
  bool keepBadCopy_ = false;  // the file on disk had errors: keep it aside at the first save
  bool hooked_ = false;
  engine::Tracked life_;
};

}  // namespace game
