/*
 * Turns resource paths into sprites and skins. Both loaders first have AssetFile accept the path,
 * then search the disk, then build the object. A skin's text becomes a Value tree that SetStyle
 * and SetState walk key by key. A value that does not fit throws FieldError; SetStyle and
 * ParseGuiSkin put their own key before the message, and ParseGuiSkin ends with null and that
 * reason.
 */
#include "engine/ui/UiAssets.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/JsonValue.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Resources.h"
#include "engine/render/AssetPath.h"
#include "engine/render/Texture.h"
#include "engine/ui/Gui.h"
#include "engine/ui/UiFields.h"

namespace engine {
namespace {

std::string LastSegment(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

void SetState(GuiStyleState& s, const std::string& key, const Value& v, FieldContext& ctx) {
  if (key == "textColor") FieldCodec<Color>::Set(s.textColor, v, ctx);
  else if (key == "backgroundColor") FieldCodec<Color>::Set(s.backgroundColor, v, ctx);
  else if (key == "background") FieldCodec<std::shared_ptr<Texture>>::Set(s.background, v, ctx);
  else throw FieldError("unknown style field '" + key + "'");
}

void SetStyle(GuiStyle& st, const Value& v, FieldContext& ctx) {
  if (!v.isMap()) detail::WrongKind("a style object", v);
  for (const auto& [key, value] : v.map()) {
    try {
      if (key == "fontSize") FieldCodec<int>::Set(st.fontSize, value, ctx);
      else if (key == "alignment") FieldCodec<TextAlign>::Set(st.alignment, value, ctx);
      else if (key == "padding") {
        // int() drops fractions: 2.7 pads 2 pixels.
        auto n = detail::Floats(value, 4, 4, "a padding [left, right, top, bottom]");
        st.padding = {int(n[0]), int(n[1]), int(n[2]), int(n[3])};
      } else if (key == "active") {
        if (!value.isMap()) detail::WrongKind("a state object", value);
        for (const auto& [k, e] : value.map()) SetState(st.active, k, e, ctx);
      } else {
        // Keys that are not the style's own belong to the normal state, so an unknown key is
        // refused inside SetState.
        SetState(st.normal, key, value, ctx);
      }
    } catch (const FieldError& e) {
      throw FieldError(key + ": " + e.what());
    }
  }
}

// AssetFile can name a file that is not there, hence the check on disk. The path itself wins over
// the same path below resources/.
std::optional<std::string> ExistingFile(const std::string& path, const std::string& ext) {
  for (const std::string& p : {path, "resources/" + path}) {
    auto f = AssetFile(p, ext);
    if (f && std::filesystem::is_regular_file(*f)) return f;
  }
  return std::nullopt;
}

}  // namespace

std::shared_ptr<Sprite> LoadSprite(const std::string& path) {
  if (!AssetFile(path, ".png")) {
    Log::Error("Refused the sprite path '" + path + "'");
    return nullptr;
  }
  std::shared_ptr<Texture> tex;
  // Extensions are the outer loop: a .png below resources/ is taken before a .jpg at the path
  // itself. A .png that gives no texture lets the .jpg be tried.
  for (const char* ext : {".png", ".jpg"})
    if (!tex)
      if (auto f = ExistingFile(path, ext)) tex = Texture::FromFile(*f);
  auto s = std::make_shared<Sprite>();
  s->texture = tex;
  s->name = LastSegment(path);
  if (!tex) Log::Error("No picture for the sprite '" + path + "'; it draws as a plain rectangle");
  return s;
}

std::shared_ptr<GuiSkin> ParseGuiSkin(const std::string& json, const std::string& name, std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<GuiSkin> {
    if (error) *error = why;
    return nullptr;
  };
  Value v;
  try {
    v = ToValue(ParseJson(json));
  } catch (const JsonError& e) {
    return fail(e.what());
  }
  if (!v.isMap()) return fail("a skin is a JSON object");
  // Starts from the built-in values, so a file need only name what it changes. On an error this
  // copy is dropped and no half-read skin gets out.
  auto skin = std::make_shared<GuiSkin>(GuiSkin::BuiltIn());
  skin->name = name;
  FieldContext ctx;
  for (const auto& [key, value] : v.map()) {
    try {
      if (key == "box") SetStyle(skin->box, value, ctx);
      else if (key == "label") SetStyle(skin->label, value, ctx);
      else if (key == "button") SetStyle(skin->button, value, ctx);
      else return fail("unknown style '" + key + "'");
    } catch (const FieldError& e) {
      // The keys join into a path: a field "glow" in the button's active state reads
      // "button.active: unknown style field 'glow'".
      return fail(key + "." + e.what());
    }
  }
  return skin;
}

std::shared_ptr<GuiSkin> LoadGuiSkin(const std::string& path) {
  if (!AssetFile(path, ".guiskin")) {
    Log::Error("Refused the skin path '" + path + "'");
    return nullptr;
  }
  auto file = ExistingFile(path, ".guiskin");
  // An absent skin returns null without a log line; only a refused path or a file that does not
  // parse is logged.
  if (!file) return nullptr;
  std::ifstream in(*file);
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  auto skin = ParseGuiSkin(text.str(), LastSegment(path), &error);
  if (!skin) Log::Error("The skin '" + path + "' does not load: " + error);
  return skin;
}

void RegisterUiLoaders() {
  Resources::AddLoader<Sprite>(LoadSprite);
  Resources::AddLoader<GuiSkin>(LoadGuiSkin);
}

}  // namespace engine
