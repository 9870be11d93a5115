#pragma once
// A soft dark patch on the ground under a moving object (a car): what tells the eye where it
// stands, for the price of one small see-through quad, with no shadow maps. The window draws one
// for every enabled blob shadow while the render quality has shadows on, flat in the plane of the
// object's position turned with its heading, after the opaque world.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace engine {

class BlobShadow : public Component {
 public:
  Vec2 size{2.2f, 4.6f};  // metres across and along the object's forward axis
  float lift = 0.04f;     // above the object's position, so the road does not cover it
  float opacity = 0.55f;  // at the centre; it fades out towards the edges

  static void Describe(Fields<BlobShadow>& f);
};

}  // namespace engine
