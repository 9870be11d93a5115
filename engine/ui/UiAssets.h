#pragma once
// Asset loaders of the UI: sprites and immediate-mode GUI skins by resource path.
#include <memory>
#include <string>

namespace engine {

struct GuiSkin;
struct Sprite;

// "WheelsPreview/wheel_01": the picture assets/WheelsPreview/wheel_01.png (or .jpg), else the
// same below assets/resources/. A missing picture logs an error and gives a plain sprite (drawn
// as a flat rectangle) so a scene still assembles; a path that could leave the asset folder
// gives nothing.
std::shared_ptr<Sprite> LoadSprite(const std::string& path);
// A skin file (JSON, extension .guiskin) over the built-in skin; null when absent or malformed.
std::shared_ptr<GuiSkin> LoadGuiSkin(const std::string& path);
// Reads a skin from JSON text; null (and the reason in error) when it does not fit.
std::shared_ptr<GuiSkin> ParseGuiSkin(const std::string& json, const std::string& name, std::string* error);

void RegisterUiLoaders();

}  // namespace engine
