/*
 * Draws a label by emitting a quad over its rect and turning that command into a text command,
 * leaving glyph placement to whatever consumes it.
 */
#include "engine/ui/Text.h"

#include "engine/ui/TextMetrics.h"

namespace engine {

void Text::Describe(Fields<Text>& f) {
  DescribeGraphic(f);
  f.Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("alignment", &Text::alignment)
      .ReadOnly("preferredWidth", &Text::preferredWidth)
      .ReadOnly("preferredHeight", &Text::preferredHeight);
}

float Text::preferredWidth() const { return MeasureText(text, float(fontSize)).x; }
float Text::preferredHeight() const { return MeasureText(text, float(fontSize)).y; }

void Text::Draw(DrawList& out, const UiVisit& at) const {
  if (text.empty()) return;
  DrawCommand& cmd = EmitQuad(out, at, at.space.rect, DrawColor(at.alpha), nullptr);
  cmd.kind = DrawCommand::Kind::Text;
  cmd.text = text;
  cmd.align = alignment;
  // The command takes pixels: size 14 at 2 pixels per unit goes out as 28, while the preferred
  // sizes stay in canvas units.
  cmd.fontSize = float(fontSize) * PixelsPerUnit(at);
}

}  // namespace engine
