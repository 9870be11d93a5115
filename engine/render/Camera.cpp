/*
 * Turns a camera's transform and lens settings into view and projection matrices, and builds on
 * them the mapping between world, viewport and screen points, picking rays and a box-against-view
 * test. The matrices are computed anew from the current fields and screen size on each call, so
 * changing a field needs no refresh step.
 */
#include "engine/render/Camera.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/render/RenderSystem.h"

namespace engine {

void Camera::Describe(Fields<Camera>& f) {
  f.Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("backgroundColor", &Camera::backgroundColor)
      .Field("orthographic", &Camera::orthographic)
      .Field("orthographicSize", &Camera::orthographicSize)
      .Field("cullDistance", &Camera::cullDistance);
}

void Camera::OnAwake() { RenderSystem::Of(object().scene()); }

Camera* Camera::main() {
  if (!Engine::TryGet()) return nullptr;
  // The first in the order of their objects, then of the components on one object.
  Camera* best = nullptr;
  // The scan goes through all cameras instead of stopping at the first match, because the winner
  // is chosen by creation index and then component order, not by the order of this list.
  for (Component* c : ActiveScene().ComponentsOfKind<Camera>()) {
    if (!c->isActiveAndEnabled() || !c->object().CompareTag("MainCamera")) continue;
    if (!best || c->object().creationIndex() < best->object().creationIndex() ||
        (&c->object() == &best->object() && c->order() < best->order()))
      best = static_cast<Camera*>(c);
  }
  return best;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  if (!Engine::TryGet()) return out;
  for (Component* c : ActiveScene().ComponentsOfKind<Camera>())
    if (c->isActiveAndEnabled()) out.push_back(static_cast<Camera*>(c));
  return out;
}

Vec3 Camera::forward() const { return transform().forward(); }

float Camera::aspect() const {
  int w = Screen::width(), h = Screen::height();
  // A zero-height screen gives 1, so the projection never divides by zero here.
  return h > 0 ? float(w) / float(h) : 1.0f;
}

Mat4 Camera::worldToCameraMatrix() const {
  // The camera's pose without its scale, inverted.
  Quat r = glm::normalize(transform().rotation());
  // The inverse of translate-then-rotate is the opposite rotation applied after the opposite
  // translation. The conjugate equals the inverse only for a unit quaternion, hence the normalize
  // above. An unrotated camera at (0, 0, -10) maps the world origin to (0, 0, 10).
  return glm::mat4_cast(glm::conjugate(r)) * glm::translate(Mat4(1), -transform().position());
}

Mat4 Camera::projectionMatrix() const {
  // Keeps the depth range from collapsing to nothing: a near plane of 0.3 with a far plane of 0
  // becomes 0.3 to 0.301.
  float n = std::max(nearClipPlane, 1e-4f), f = std::max(farClipPlane, n + 1e-3f);
  if (orthographic) {
    float h = orthographicSize, w = orthographicSize * aspect();
    return glm::orthoLH_NO(-w, w, -h, h, n, f);
  }
  return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect(), n, f);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
  Vec4 view = worldToCameraMatrix() * Vec4(world, 1);
  Vec4 clip = projectionMatrix() * view;
  // A w close to zero is pushed out to 1e-6 with its sign kept, so the division stays finite. In
  // perspective a point behind the camera has a negative w and comes out mirrored; callers can
  // tell it by its negative z.
  float w = std::abs(clip.w) < 1e-6f ? (clip.w < 0 ? -1e-6f : 1e-6f) : clip.w;
  return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, view.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  Vec3 v = WorldToViewportPoint(world);
  return {v.x * float(Screen::width()), v.y * float(Screen::height()), v.z};
}

// Undoes WorldToScreenPoint, which is why that returns the view-space distance as z and not the
// clip depth. On an 800x600 screen x = 600 gives nx = 0.5; orthographic with size 5 that is 0.5 *
// 5 * 4/3 = 3.33 units to the right.
Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
  float w = float(std::max(1, Screen::width())), h = float(std::max(1, Screen::height()));
  float nx = screen.x / w * 2 - 1, ny = screen.y / h * 2 - 1;
  Vec3 local;
  if (orthographic) {
    local = {nx * orthographicSize * aspect(), ny * orthographicSize, screen.z};
  } else {
    // Half the view's height at distance 1; multiplying by z widens it with depth.
    float t = std::tan(glm::radians(fieldOfView) * 0.5f);
    local = {nx * t * aspect() * screen.z, ny * t * screen.z, screen.z};
  }
  Quat r = glm::normalize(transform().rotation());
  return transform().position() + r * local;
}

Ray Camera::ScreenPointToRay(const Vec2& screen) const {
  Vec3 nearPoint = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
  if (orthographic) return {nearPoint, glm::normalize(forward())};
  // In perspective the offsets grow with z, so two depths at one pixel lie on a line through the
  // camera. Orthographic rays are parallel and need only the forward axis.
  Vec3 far = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane + 1});
  return {nearPoint, glm::normalize(far - nearPoint)};
}

bool Camera::IsVisible(const Bounds& b) const { return IsVisible(b, viewProjectionMatrix()); }

bool Camera::IsVisible(const Bounds& b, const Mat4& vp) {
  // Outside only when all eight corners lie beyond one and the same clip plane. The corners
  // share their products with the matrix's columns; summed in the order of a matrix-vector
  // product, so each corner comes out exactly as vp * corner would.
  const Vec4 xs[2] = {vp[0] * b.min.x, vp[0] * b.max.x};
  const Vec4 ys[2] = {vp[1] * b.min.y, vp[1] * b.max.y};
  const Vec4 zs[2] = {vp[2] * b.min.z + vp[3], vp[2] * b.max.z + vp[3]};
  const Vec4 xy[4] = {xs[0] + ys[0], xs[1] + ys[0], xs[0] + ys[1], xs[1] + ys[1]};
  Vec4 c[8];
  // Bit 0 of i picks the x side, bit 1 the y side and bit 2 the z side: i = 5 is max x, min y, max
  // z. The translation column vp[3] is already in zs, so it is added once per corner.
  for (int i = 0; i < 8; ++i) c[i] = xy[i & 3] + zs[i >> 2];
  auto allBeyond = [&](auto beyond) {
    for (const Vec4& p : c)
      if (!beyond(p)) return false;
    return true;
  };
  // Comparing with w before any division keeps the test valid for corners behind the camera. It
  // errs towards visible: a box outside the view but not wholly beyond a single plane still
  // passes.
  return !(allBeyond([](const Vec4& p) { return p.x < -p.w; }) || allBeyond([](const Vec4& p) { return p.x > p.w; }) ||
           allBeyond([](const Vec4& p) { return p.y < -p.w; }) || allBeyond([](const Vec4& p) { return p.y > p.w; }) ||
           allBeyond([](const Vec4& p) { return p.z < -p.w; }) || allBeyond([](const Vec4& p) { return p.z > p.w; }));
}

}  // namespace engine
