/*
 * Works out how many pixels a canvas unit takes and derives the canvas's size and screen matrix
 * from that. The results are computed from the current screen size on each call, so a resize needs
 * no extra step. The canvas also sees to it that its scene has an event system.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Application.h"
#include "engine/core/Object.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"
#include "engine/ui/EventSystem.h"

namespace engine {

void Canvas::Describe(Fields<Canvas>& f) {
  f.Field("sortingOrder", &Canvas::sortingOrder)
      .Field("uiScaleMode", &Canvas::uiScaleMode)
      .Field("referenceResolution", &Canvas::referenceResolution)
      .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .Field("scaleFactor", &Canvas::scaleFactor)
      .ReadOnly("scale", &Canvas::scale)
      .ReadOnly("size", &Canvas::size);
}

float Canvas::scale() const {
  if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1;
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  // For 3840 x 1080 against 1920 x 1080 the logarithms are 1 and 0, so a match of 0.5 gives 2 to
  // the power 0.5, about 1.41.
  float w = std::log2(float(Screen::width()) / referenceResolution.x);
  float h = std::log2(float(Screen::height()) / referenceResolution.y);
  float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  return std::exp2(w + (h - w) * m);
}

Vec2 Canvas::size() const { return Vec2(float(Screen::width()), float(Screen::height())) / scale(); }

UiSpace Canvas::space() const {
  float s = scale();
  Vec2 sz = size();
  // The scale applies before the move, which puts canvas unit (0, 0) at mid-screen to suit the
  // centred rect.
  Mat4 m = glm::translate(Mat4(1.0f), Vec3(float(Screen::width()) * 0.5f, float(Screen::height()) * 0.5f, 0)) *
           glm::scale(Mat4(1.0f), Vec3(s, s, 1));
  return {m, Rect(-sz.x * 0.5f, -sz.y * 0.5f, sz.x, sz.y)};
}

bool Canvas::isRootCanvas() const { return object().FindAncestorWith<Canvas>() == nullptr; }

void Canvas::OnAwake() { object().scene().GetOrAddSystem<EventSystem>(object().scene()); }

// A canvas kept across a scene change arrives in a scene that may have no event system yet.
void Canvas::OnLateFrame() { object().scene().GetOrAddSystem<EventSystem>(object().scene()); }

}  // namespace engine
