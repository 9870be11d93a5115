/*
 * Draws boxes, labels, buttons and textures into the frame's draw list on Repaint events and
 * answers button clicks from the pointer events. No widget objects exist: the settings, the
 * built-in skin and the one held button live in a GuiState that belongs to the current engine.
 * Styled calls end in DrawStyled, which appends the background first and the text over it. A click
 * spans several events: MouseDown stores the button's key, Repaint shows it held, and MouseUp
 * compares and clears it, so a caller has to pass the same rect and text throughout.
 */
#include "engine/ui/Gui.h"

#include <functional>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/ui/ColorOps.h"
#include "engine/ui/TextMetrics.h"

namespace engine {
namespace {

// The button the pointer went down on, known by its rect and text.
struct HotControl {
  // key has a meaning only while held is true; clearing held is enough to drop the press.
  bool held = false;
  size_t key = 0;
};

// The immediate-mode GUI's state in one engine run.
struct GuiState {
  GuiSettings settings;
  GuiSkin builtIn = GuiSkin::BuiltIn();
  HotControl hot;
};
GuiState& State() { return Engine::Get().Service<GuiState>(); }

// Each step multiplies before mixing in the next number, so the order of the four values counts.
// Two buttons with equal rect and text get the same key and share one press.
size_t ControlKey(const Rect& r, const std::string& text) {
  size_t h = std::hash<std::string>{}(text);
  for (float f : {r.x, r.y, r.width, r.height}) h = h * 1000003u ^ std::hash<float>{}(f);
  return h;
}

void Quad(DrawList& out, const Rect& r, Color c, std::shared_ptr<Texture> tex) {
  DrawCommand cmd;
  cmd.kind = DrawCommand::Kind::Quad;
  // Top-down GUI rect: its bottom edge is at y + height.
  cmd.corners[0] = {r.xMin(), r.yMax()};
  // Corners run bottom-left, top-left, top-right, bottom-right; yMin is the top edge here.
  cmd.corners[1] = {r.xMin(), r.yMin()};
  cmd.corners[2] = {r.xMax(), r.yMin()};
  cmd.corners[3] = {r.xMax(), r.yMax()};
  cmd.color = c;
  cmd.texture = std::move(tex);
  cmd.source = "GUI";
  out.commands.push_back(std::move(cmd));
}

void DrawStyled(const Rect& r, const std::string& text, const GuiStyle& style, const GuiStyleState& state) {
  if (!Gui::repainting()) return;
  DrawList& out = FrameDrawList();
  const GuiSettings& set = CurrentGuiSettings();
  Color bgTint = Multiply(set.backgroundColor, set.color);
  // A texture wins over the flat colour, and a fully transparent colour adds no command.
  if (state.background) Quad(out, r, bgTint, state.background);
  else if (state.backgroundColor.a > 0) Quad(out, r, Multiply(state.backgroundColor, bgTint), nullptr);
  if (text.empty()) return;
  // The text command starts as a plain quad over the padded rect, which gives it corners and
  // colour, and is then turned into text. It must be picked up with back() before anything else is
  // appended.
  Quad(out, style.padding.Remove(r), Multiply(Multiply(state.textColor, set.contentColor), set.color), nullptr);
  DrawCommand& t = out.commands.back();
  t.kind = DrawCommand::Kind::Text;
  t.text = text;
  t.fontSize = style.effectiveFontSize();
  t.align = style.alignment;
}

}  // namespace


Vec2 GuiStyle::CalcSize(const std::string& text) const {
  return MeasureText(text, effectiveFontSize()) + Vec2(float(padding.horizontal()), float(padding.vertical()));
}

// Fields not set here keep the struct defaults, so a label has a clear background and draws its
// text alone. Only buttons use the active state.
GuiSkin GuiSkin::BuiltIn() {
  GuiSkin s;
  s.name = "BuiltIn";
  s.box.name = "box";
  s.box.normal.backgroundColor = {0, 0, 0, 0.55f};
  s.box.alignment = TextAlign::UpperCenter;
  s.box.padding = {4, 4, 4, 4};
  s.label.name = "label";
  s.label.padding = {2, 2, 2, 2};
  s.button.name = "button";
  s.button.normal.backgroundColor = {0.25f, 0.25f, 0.25f, 0.9f};
  s.button.active.backgroundColor = {0.45f, 0.45f, 0.45f, 0.95f};
  s.button.active.textColor = Color::White();
  s.button.alignment = TextAlign::MiddleCenter;
  s.button.padding = {6, 6, 3, 3};
  return s;
}

GuiSettings& CurrentGuiSettings() { return State().settings; }

// With no skin set, changes made through this reference alter the engine's own built-in copy and
// last as long as its GuiState.
GuiSkin& Gui::currentSkin() {
  GuiState& s = State();
  return s.settings.skin ? *s.settings.skin : s.builtIn;
}

// The engine is checked first, so without one this is false and the calls that test it do nothing.
bool Gui::inPass() { return Engine::TryGet() && GuiPass::inPass(); }

const GuiEvent& Gui::currentEvent() {
  static const GuiEvent none{};
  return inPass() ? GuiPass::current() : none;
}

bool Gui::repainting() { return inPass() && GuiPass::current().type == GuiEventType::Repaint; }

void Gui::Box(const Rect& r, const std::string& text) { Box(r, text, currentSkin().box); }
void Gui::Box(const Rect& r, const std::string& text, const GuiStyle& style) { DrawStyled(r, text, style, style.normal); }
void Gui::Label(const Rect& r, const std::string& text) { Label(r, text, currentSkin().label); }
void Gui::Label(const Rect& r, const std::string& text, const GuiStyle& style) { DrawStyled(r, text, style, style.normal); }
bool Gui::Button(const Rect& r, const std::string& text) { return Button(r, text, currentSkin().button); }

// For a rect at x 10, width 100, a press at x 50 stores the key and returns false; a release at x
// 60 returns true, while one at x 200 returns false.
bool Gui::Button(const Rect& r, const std::string& text, const GuiStyle& style) {
  if (!inPass()) return false;
  const GuiEvent& e = currentEvent();
  const size_t key = ControlKey(r, text);
  const bool inside = r.Contains(e.mousePosition);
  HotControl& hot = State().hot;
  const bool mine = hot.held && hot.key == key;
  switch (e.type) {
    case GuiEventType::MouseDown:
      if (e.button == 0 && inside) hot = {true, key};
      return false;
    case GuiEventType::MouseUp:
      if (e.button != 0 || !mine) return false;
      // The hold ends on a release outside the rect too; only the return value depends on where it
      // happened.
      hot.held = false;
      return inside;
    case GuiEventType::Repaint:
      // A button that vanished while held must not keep the press for a later one.
      if (hot.held && !Input::GetMouseButton(0)) hot.held = false;
      // held is tested again because the line above may just have cleared it after mine was worked
      // out.
      DrawStyled(r, text, style, mine && hot.held ? style.active : style.normal);
      return false;
    default:
      return false;
  }
}

void Gui::DrawTexture(const Rect& r, const std::shared_ptr<Texture>& texture) {
  // Quad would paint a flat fill for a null texture, so that case stops here.
  if (!repainting() || !texture) return;
  Quad(FrameDrawList(), r, color, texture);
}

}  // namespace engine
