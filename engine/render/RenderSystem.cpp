#include "engine/render/RenderSystem.h"

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

RenderSystem::RenderSystem(Scene& scene)
    : animators_(scene.ComponentsOfKind<Animator>()),
      renderers_(scene.ComponentsOfKind<MeshRenderer>()) {}

void RenderSystem::LateFrame() {
  // Animation events run game code, which may add animators: walk a copy.
  scratch_.assign(animators_.begin(), animators_.end());
  const float dt = Time::deltaTime();
  for (Component* c : scratch_)
    if (c->isActiveAndEnabled()) {
      auto* a = static_cast<Animator*>(c);
      Engine::Guard("animator", a, [&] { a->Step(dt); });
    }
  UpdateVisibility();
}

void RenderSystem::UpdateVisibility() {
  Camera* cam = Camera::main();
  const Mat4 viewProj = cam ? cam->viewProjectionMatrix() : Mat4(1);
  std::vector<Ref<Component>> notify;
  for (Component* c : renderers_) {
    if (!c->IsAlive()) continue;
    auto* r = static_cast<MeshRenderer*>(c);
    const Mesh* mesh = cam && r->isActiveAndEnabled() ? r->meshPointer() : nullptr;
    bool now = mesh && Camera::IsVisible(r->BoundsOf(*mesh), viewProj);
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
