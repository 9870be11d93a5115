#pragma once
// Internal to engine/physics: rays against our primitive shapes, solved exactly. Bullet's
// general convex ray cast is off by millimetres on large boxes, which a wheel riding on the
// ground turns into a bumpy ride; Bullet's broadphase still picks the candidates.
#include <btBulletCollisionCommon.h>

namespace engine {

class ExactRay : public btBroadphaseRayCallback {
 public:
  // from and to in world space; a ray that starts inside a shape hits it at 0 when
  // hitFromInside, and misses it otherwise.
  ExactRay(const btVector3& from, const btVector3& to, bool hitFromInside);
  ~ExactRay() override = default;

  void Cast(btBroadphaseInterface& broadphase);

  bool process(const btBroadphaseProxy* proxy) override;

  bool hasHit() const { return hitObject != nullptr; }
  btVector3 from, to, direction;  // direction: unit
  float length = 0;
  // Closest hit so far (when Report is not overridden).
  float distance = 0;
  btVector3 normal{0, 1, 0};
  const btCollisionObject* hitObject = nullptr;
  int hitChild = -1;

 protected:
  virtual bool AcceptObject(const btCollisionObject*) { return true; }
  virtual bool AcceptLeaf(const btCollisionObject*, int /*child*/) { return true; }
  // A hit at distance along the ray; returns the distance beyond which nothing matters now.
  virtual float Report(const btCollisionObject* obj, int child, float d, const btVector3& n);

 private:
  void TestLeaf(const btCollisionObject* obj, int child, const btCollisionShape* shape, const btTransform& t);
  bool hitFromInside_;
  float limit_;
};

}  // namespace engine
