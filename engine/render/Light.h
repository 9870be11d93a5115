#pragma once
// Directional lights and the scene's ambient light.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"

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

// The lighting settings of one scene: they go with it, and a new scene starts from the defaults.
struct SceneLighting : SceneSystem {
  Color ambientLight{0.25f, 0.25f, 0.28f, 1};  // added to every lit surface
};

// The active scene's ambient light, read and set as a colour: RenderSettings::ambientLight.
struct AmbientLightOfActiveScene {
  operator Color() const;
  AmbientLightOfActiveScene& operator=(const Color& c);
};

struct RenderSettings {
  static inline AmbientLightOfActiveScene ambientLight;
};

}  // namespace engine
