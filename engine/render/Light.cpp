#include "engine/render/Light.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace engine {

Color RenderSettings::ambientLight{0.25f, 0.25f, 0.28f, 1};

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
