#pragma once
// The map's two settings records. Storage is shared by every scene's map; LevelMapSettings says,
// for one city, which picture the map shows and which world rectangle that picture covers.
// Both are assets by resource path ("map/Storage", "map/DriveCity"): a JSON file below
// assets/map/, or a record that content code registers.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Input.h"
#include "engine/core/Math.h"
#include "engine/core/Resources.h"
#include "engine/render/Texture.h"

namespace game {

struct Storage {
  float mapIconsScaling = 1;
  float navigatorIconsScaling = 1;
  engine::Color linesColor{1, 0.75f, 0, 1};
  int32_t lineWidthInPx = 16;
  float busIconAngleOffset = 0;  // degrees
  bool allowDragMapByMouse = true;
  float mapZoomSpeed = 1;
  std::shared_ptr<engine::Sprite> playerIcon;
  std::shared_ptr<engine::Sprite> targetIcon;
  float navigatorZoom = 1.5f;
  float rebuildLineEverySeconds = 0.5f;
  bool useThreadingForOptimization = true;
  engine::Key showMapKey = engine::Key::M;
  engine::Key showNavigatorKey = engine::Key::N;
  engine::TemplateRef iconTemplate;
  engine::TemplateRef lineTemplate;
  engine::TemplateRef connectorCircleTemplate;
};

struct LevelMapSettings {
  engine::Vec2 baseOffset{0, 0};    // world (x, z) shown at map (0, 0)
  engine::Vec2 realMapScale{0, 0};  // world (x, z) extent the whole picture covers
  std::shared_ptr<engine::Sprite> mapSprite;
};

// Reads a record from JSON text: keys are the field names, values as scene files write them
// (pictures and templates by resource path, keys by name: "m"). A key that does not fit keeps
// the default and adds a line to *errors; unknown keys are errors too.
Storage ParseStorage(const std::string& json, std::string* errors);
LevelMapSettings ParseLevelMapSettings(const std::string& json, std::string* errors);

// Loaders for both record types: "map/NAME" reads assets/map/NAME.json. A level record with no
// file is asked of `generate` (a city map drawn from its layout on first use), which may give
// nothing.
void RegisterMapSettingsLoaders(std::function<std::shared_ptr<LevelMapSettings>(const std::string& path)> generate = {});

}  // namespace game
