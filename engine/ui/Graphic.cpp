/*
 * Works out a canvas graphic's final colour, tests screen points against its rect, and turns local
 * rects into quad commands in top-down pixels.
 */
#include "engine/ui/Graphic.h"

#include <glm/geometric.hpp>

#include "engine/core/Application.h"
#include "engine/core/Object.h"
#include "engine/ui/ColorOps.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextMetrics.h"

namespace engine {

RectTransform* Graphic::rectTransform() const { return object().GetComponent<RectTransform>(); }

Color Graphic::DrawColor(float groupAlpha) const {
  Color c = Multiply(color, tint);
  c.a *= groupAlpha * crossFadeAlpha;
  return c;
}

// A point that cannot be mapped into the rect's plane is a miss; the test comes first because
// local is only filled on success.
bool Graphic::Raycast(Vec2 screen, const UiVisit& at) const {
  Vec2 local;
  return ScreenToLocal(at.space.toScreen, screen, &local) && at.space.rect.Contains(local);
}

DrawCommand& Graphic::EmitQuad(DrawList& out, const UiVisit& at, const Rect& local, Color c,
                               std::shared_ptr<Texture> texture, Vec2 uvMin, Vec2 uvMax) {
  // The walk works bottom-up like the pointer; the draw list is top-down.
  const float h = float(Screen::height());
  DrawCommand cmd;
  cmd.kind = DrawCommand::Kind::Quad;
  auto corners = ScreenCorners(at.space.toScreen, local);
  for (int i = 0; i < 4; ++i) cmd.corners[i] = {corners[i].x, h - corners[i].y};
  cmd.color = c;
  cmd.texture = std::move(texture);
  cmd.uvMin = uvMin;
  cmd.uvMax = uvMax;
  if (at.clipped) {
    cmd.clip = true;
    // Flipping y swaps the edges: on a 600 pixel high screen, a clip from y 100 to 250 becomes 350
    // to 500.
    cmd.clipMin = {at.clip.xMin(), h - at.clip.yMax()};
    cmd.clipMax = {at.clip.xMax(), h - at.clip.yMin()};
  }
  if (at.graphic) cmd.source = DrawSource(at.graphic->object());
  out.commands.push_back(std::move(cmd));
  // Callers finish the command through this reference, so they must do so before appending
  // another.
  return out.commands.back();
}

}  // namespace engine
