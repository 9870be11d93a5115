#pragma once
// Rich text: a text with tags for colour, size and weight, and a label that stands in the world
// (a sign on a speed camera's post) drawn with it.
//
//   "<color=#ff3030>150</color> <size=60%>km/h</size>"   <b>bold</b>   <color=yellow>...
//
// Tags: <color=#RRGGBB>, <color=#RRGGBBAA> or a colour name (white, black, red, green, blue,
// yellow, orange, grey), <size=N> (pixels) or <size=N%> (of the current size), <b>, and their
// closers. A tag the label does not know is shown as it stands; a closer without its opener is
// dropped; nesting deeper than 32 keeps the outer style.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"
#include "engine/render/FontRaster.h"

namespace engine {

class MeshRenderer;
class Texture;

std::vector<TextRun> ParseRichText(std::string_view text, Color baseColor, float baseSize);

// A flat label in the world: its text drawn into a texture on a quad `width` x `height` metres
// (a sign board of colour `background`), centred on the object and read by a viewer who looks
// along the object's forward direction (+z). Redrawn only when its text or look changes.
class WorldText : public Component {
 public:
  std::string text;
  Color color = Color::White();
  Color background{0.06f, 0.07f, 0.09f, 1};
  float fontSize = 96;          // pixels in the label's texture
  float width = 2, height = 1;  // metres
  int pixelsPerMetre = 128;     // the texture's resolution

  void OnStart() override;
  void OnLateFrame() override;
  // The texture last drawn (null before the first draw or without a font), for tests.
  std::shared_ptr<Texture> texture() const { return texture_; }

  static void Describe(Fields<WorldText>& f);

 private:
  void Redraw();
  std::string drawnText_;
  Color drawnColor_{}, drawnBackground_{};
  float drawnSize_ = -1, drawnWidth_ = -1, drawnHeight_ = -1;
  Ref<MeshRenderer> quad_;
  std::shared_ptr<Texture> texture_;
};

}  // namespace engine
