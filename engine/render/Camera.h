#pragma once
// Cameras. The main camera is the first enabled camera on an active object tagged "MainCamera".
// Screen points are in pixels with the origin at the bottom left; their z is the distance in
// world units in front of the camera.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Reflect.h"
#include "engine/render/Mesh.h"

namespace engine {

struct Ray {
  Vec3 origin{0, 0, 0};
  Vec3 direction{0, 0, 1};  // unit length
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
  bool orthographic = false;
  float orthographicSize = 5;  // half the view's height in world units
  // Renderers farther than this from the camera are not drawn (metres; 0: only the far plane
  // limits the view). Unlike the far plane it keeps the depth precision and the look of what is
  // near; a street-level camera in a city sets it to what fog or the skyline hide anyway.
  float cullDistance = 0;

  static void Describe(Fields<Camera>& f);
  void OnAwake() override;

  static Camera* main();
  // Every enabled camera on an active object of the active scene, in creation order.
  static std::vector<Camera*> allCameras();

  Vec3 forward() const;
  float aspect() const;           // screen width / height
  Mat4 worldToCameraMatrix() const;  // camera space: +x right, +y up, +z forward
  Mat4 projectionMatrix() const;     // camera space to clip space (GL depth -1..1)
  Mat4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

  Vec3 WorldToScreenPoint(const Vec3& world) const;
  Vec3 ScreenToWorldPoint(const Vec3& screen) const;
  // 0..1 across the screen, origin bottom left; z as for screen points.
  Vec3 WorldToViewportPoint(const Vec3& world) const;
  Ray ScreenPointToRay(const Vec2& screen) const;
  // Whether any part of a world-space box lies inside the view.
  bool IsVisible(const Bounds& worldBounds) const;
  static bool IsVisible(const Bounds& worldBounds, const Mat4& viewProjection);  // for many boxes a frame
};

}  // namespace engine
