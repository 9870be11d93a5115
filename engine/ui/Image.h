#pragma once
// Images: a sprite (or a flat colour without one) stretched over the rect, optionally filled
// only in part; and raw images showing any texture with a chosen part of it.
#include <memory>

#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiFields.h"

namespace engine {

class Image : public Graphic {
 public:
  enum class Type { Simple = 0, Filled = 1 };
  enum class FillMethod { Horizontal = 0, Vertical = 1 };

  std::shared_ptr<Sprite> sprite;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;     // 0: fills from the left (bottom), 1: from the right (top)
  float fillAmount = 1;   // Filled: the part shown, 0..1

  // Sizes the rect to the sprite's pixels (one canvas unit a pixel).
  void SetNativeSize();

  void Draw(DrawList& out, const UiVisit& at) const override;
  static void Describe(Fields<Image>& f);
};

class RawImage : public Graphic {
 public:
  std::shared_ptr<Texture> texture;
  Rect uvRect{0, 0, 1, 1};  // the part of the texture shown, in 0..1 (v up)

  void SetNativeSize();

  void Draw(DrawList& out, const UiVisit& at) const override;
  static void Describe(Fields<RawImage>& f);
};

}  // namespace engine
