/*
 * Turns images and raw images into one quad each, taking the rect and group alpha from the canvas
 * walk and the colour from Graphic. A filled image cuts rect and texture range by the same share,
 * so the picture is revealed rather than squeezed.
 */
#include "engine/ui/Image.h"

#include <algorithm>

#include "engine/ui/RectTransform.h"

namespace engine {

void Image::Describe(Fields<Image>& f) {
  DescribeGraphic(f);
  f.Field("sprite", &Image::sprite)
      .Field("type", &Image::type)
      .Field("fillMethod", &Image::fillMethod)
      .Field("fillOrigin", &Image::fillOrigin)
      .Field("fillAmount", &Image::fillAmount);
}

void Image::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (!rt || !sprite || !sprite->texture) return;
  // Bringing the anchors together removes any stretching, so that sizeDelta alone gives the size.
  rt->anchorMax = rt->anchorMin;
  rt->sizeDelta = {float(sprite->texture->width()), float(sprite->texture->height())};
}

void Image::Draw(DrawList& out, const UiVisit& at) const {
  std::shared_ptr<Texture> tex = sprite ? sprite->texture : nullptr;
  Rect r = at.space.rect;
  Vec2 uvMin{0, 0}, uvMax{1, 1};
  if (type == Type::Filled) {
    float a = std::clamp(fillAmount, 0.0f, 1.0f);
    // An empty fill appends no command at all.
    if (a <= 0) return;
    int i = fillMethod == FillMethod::Horizontal ? 0 : 1;
    float full = i == 0 ? r.width : r.height;
    float part = full * a;
    float start = i == 0 ? r.x : r.y;
    // For x -100, width 200 and a fill of 0.25, origin 0 gives x -100, width 50, u 0 to 0.25;
    // origin 1 gives x 50, width 50, u 0.75 to 1.
    if (fillOrigin == 1) {
      start += full - part;
      uvMin[i] = 1 - a;
    } else {
      uvMax[i] = a;
    }
    if (i == 0) {
      r.x = start;
      r.width = part;
    } else {
      r.y = start;
      r.height = part;
    }
  }
  DrawCommand& cmd = EmitQuad(out, at, r, DrawColor(at.alpha), std::move(tex), uvMin, uvMax);
  if (sprite && sprite->cornerRadius > 0) {
    // Radius and outline are in canvas units, while the command wants pixels.
    const float pixels = PixelsPerUnit(at);
    cmd.cornerRadius = sprite->cornerRadius * pixels;
    cmd.outline = sprite->outline * pixels;
  }
}

void RawImage::Describe(Fields<RawImage>& f) {
  DescribeGraphic(f);
  f.Field("texture", &RawImage::texture).Field("uvRect", &RawImage::uvRect);
}

void RawImage::SetNativeSize() {
  RectTransform* rt = rectTransform();
  if (!rt || !texture) return;
  rt->anchorMax = rt->anchorMin;
  // Counts only the part shown: a 256 pixel wide texture with uvRect.width 0.5 gives 128 units.
  rt->sizeDelta = {float(texture->width()) * uvRect.width, float(texture->height()) * uvRect.height};
}

void RawImage::Draw(DrawList& out, const UiVisit& at) const {
  EmitQuad(out, at, at.space.rect, DrawColor(at.alpha), texture, uvRect.min(), uvRect.max());
}

}  // namespace engine
