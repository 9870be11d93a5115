#pragma once
// Directional lights and the scene's ambient light.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"

namespace engine {

class Light : public Component {
 public:
  Color color = Color::White();
  float intensity = 1;

  static void Describe(Fields<Light>& f);
  // The light shines along its object's forward axis.
  Vec3 direction() const;
  // The first enabled light on an active object of the active scene; null when none.
  static Light* Main();
};

// Scene-independent lighting settings.
struct RenderSettings {
  static Color ambientLight;  // added to every lit surface
};

}  // namespace engine
