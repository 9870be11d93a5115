#include "engine/render/RenderSystem.h"

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

void RenderSystem::LateFrame() {
  std::vector<Ref<Animator>> animators;
  for (Component* c : scene_.components())
    if (c->IsAlive())
      if (auto* a = dynamic_cast<Animator*>(c)) animators.emplace_back(a);
  const float dt = Time::deltaTime();
  for (auto& a : animators)
    if (Animator* p = a.Get(); p && p->isActiveAndEnabled()) Engine::Guard("animator", p, [&] { p->Step(dt); });
  UpdateVisibility();
}

void RenderSystem::UpdateVisibility() {
  Camera* cam = Camera::main();
  std::vector<Ref<Component>> notify;
  for (Component* c : scene_.components()) {
    if (!c->IsAlive()) continue;
    auto* r = dynamic_cast<MeshRenderer*>(c);
    if (!r) continue;
    bool now = cam && r->isActiveAndEnabled() && r->meshData() && cam->IsVisible(r->bounds());
    if (now && !r->isVisible())
      for (const auto& other : r->object().components())
        if (other->IsAlive()) notify.emplace_back(other.get());
    r->SetVisible(now);
  }
  for (auto& ref : notify)
    if (Component* c = ref.Get(); c && c->isActiveAndEnabled())
      Engine::Guard("OnBecameVisible", c, [c] { c->OnBecameVisible(); });
}

}  // namespace engine
