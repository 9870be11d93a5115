#pragma once
// The immediate-mode GUI: components call these from OnGui, which the engine runs once per GUI
// event of the frame (engine/core/GuiPass.h: Layout, the pointer events in order, Repaint). Rects
// are screen pixels with the origin at the top left, like the events' mouse positions. Drawing
// adds to the frame's draw list during Repaint events only; the other events only answer
// input (Button). Not to be confused with Dear ImGui, which only the sdl backend uses.
//
// Gui::skin, color, contentColor and backgroundColor belong to the current engine and stay as
// set until changed (a new engine starts with the built-in skin and white); a component that
// changes them for its own drawing sets them back afterwards.
#include <memory>
#include <string>

#include "engine/core/GuiPass.h"
#include "engine/core/Math.h"
#include "engine/ui/DrawList.h"
#include "engine/ui/Rect.h"

namespace engine {

class Texture;

struct GuiStyleState {
  Color textColor{0.9f, 0.9f, 0.9f, 1};
  Color backgroundColor = Color::Clear();  // a flat fill when there is no background texture
  std::shared_ptr<Texture> background;
};

struct GuiStyle {
  static constexpr int kDefaultFontSize = 14;

  std::string name;
  GuiStyleState normal;
  GuiStyleState active;  // a button while the pointer holds it
  int fontSize = 0;      // 0: kDefaultFontSize
  TextAlign alignment = TextAlign::UpperLeft;
  RectOffset padding;

  float effectiveFontSize() const { return float(fontSize > 0 ? fontSize : kDefaultFontSize); }
  // The size the text needs in this style, padding included (engine/ui/TextMetrics.h).
  Vec2 CalcSize(const std::string& text) const;
};

// A set of styles. Skins are designer assets too: Resources::Load<GuiSkin>("Skins/Dark") reads
// assets/Skins/Dark.guiskin (or assets/resources/...), a JSON object whose "box", "label" and
// "button" members give style fields ("fontSize", "alignment", "padding": [l, r, t, b],
// "textColor", "backgroundColor", "background": a texture path); fields left out keep the
// built-in skin's values.
struct GuiSkin {
  std::string name;
  GuiStyle box, label, button;

  static GuiSkin BuiltIn();
};

// The settings that Gui's static fields stand for, one set per engine.
struct GuiSettings {
  std::shared_ptr<GuiSkin> skin;
  Color color = Color::White();
  Color contentColor = Color::White();
  Color backgroundColor = Color::White();
};
GuiSettings& CurrentGuiSettings();

// A setting of the current engine, read and assigned like a plain static field.
template <class V, V GuiSettings::*Member>
class GuiSetting {
 public:
  operator V() const { return CurrentGuiSettings().*Member; }
  V get() const { return CurrentGuiSettings().*Member; }
  GuiSetting& operator=(const V& v) {
    CurrentGuiSettings().*Member = v;
    return *this;
  }
  GuiSetting& operator=(const GuiSetting& other) { return *this = other.get(); }
};

class Gui {
 public:
  static inline GuiSetting<std::shared_ptr<GuiSkin>, &GuiSettings::skin> skin;  // null: the built-in skin
  static inline GuiSetting<Color, &GuiSettings::color> color;                      // tints everything
  static inline GuiSetting<Color, &GuiSettings::contentColor> contentColor;        // tints text
  static inline GuiSetting<Color, &GuiSettings::backgroundColor> backgroundColor;  // tints backgrounds

  // The skin in use: `skin`, or the engine's built-in one (which may be changed too).
  static GuiSkin& currentSkin();

  static void Box(const Rect& r, const std::string& text);
  static void Box(const Rect& r, const std::string& text, const GuiStyle& style);
  static void Label(const Rect& r, const std::string& text);
  static void Label(const Rect& r, const std::string& text, const GuiStyle& style);
  // True for the event that releases the pointer inside the rect after it was pressed inside.
  // A button is known by its rect and text, so one that moves while held loses the press.
  static bool Button(const Rect& r, const std::string& text);
  static bool Button(const Rect& r, const std::string& text, const GuiStyle& style);
  // The whole texture stretched over the rect, tinted by color.
  static void DrawTexture(const Rect& r, const std::shared_ptr<Texture>& texture);

  // The current GUI event (Repaint outside a pass, where nothing draws).
  static bool inPass();
  static const GuiEvent& currentEvent();
  static bool repainting();
};

}  // namespace engine
