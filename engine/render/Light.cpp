/*
 * Lets the active scene's ambient colour be used like a plain colour, and finds the scene's light.
 */
#include "engine/render/Light.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace engine {

AmbientLightOfActiveScene::operator Color() const {
  // Reading does not create the settings: without an engine or stored lighting it gives the
  // default colour. Assigning adds them to the scene.
  if (Engine* e = Engine::TryGet())
    if (auto* lighting = e->activeScene().GetSystem<SceneLighting>()) return lighting->ambientLight;
  return SceneLighting{}.ambientLight;
}

AmbientLightOfActiveScene& AmbientLightOfActiveScene::operator=(const Color& c) {
  Engine::Get().activeScene().GetOrAddSystem<SceneLighting>()->ambientLight = c;
  return *this;
}

void Light::Describe(Fields<Light>& f) {
  f.Field("color", &Light::color).Field("intensity", &Light::intensity);
}

Vec3 Light::direction() const { return glm::normalize(transform().forward()); }

Light* Light::Main() {
  if (!Engine::TryGet()) return nullptr;
  for (Component* c : ActiveScene().ComponentsOfKind<Light>())
    if (c->isActiveAndEnabled()) return static_cast<Light*>(c);
  return nullptr;
}

}  // namespace engine
