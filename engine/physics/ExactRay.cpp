/*
 * Casts a ray by letting Bullet's broadphase propose objects and then solving box, sphere and
 * capsule hits with closed formulas. Cast starts the broadphase, which calls process for each
 * candidate; process hands each simple shape to TestLeaf, which works in the shape's own frame. A
 * hit passes AcceptLeaf and then Report, whose return value becomes the limit for later hits.
 * Derived classes steer the search through those virtual methods.
 */
#include "engine/physics/ExactRay.h"

#include <BulletCollision/CollisionShapes/btCapsuleShape.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kParallel = 1e-9f;

// Ray p + t d (d unit, local frame) against an axis-aligned box of half extents h.
bool RayBox(const btVector3& p, const btVector3& d, const btVector3& h, bool inside, float& t, btVector3& n) {
  // Narrows the stretch of ray inside all three slabs. From (0, 5, 0) straight down at half
  // extents of 1, the y slab gives 4 to 6, so the hit is at 4 with normal (0, 1, 0).
  float tmin = -kInf, tmax = kInf;
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    // Parallel to this slab: the ray is within it for its whole length or not at all, and dividing
    // by d[i] would be useless.
    if (std::abs(d[i]) < kParallel) {
      if (std::abs(p[i]) > h[i]) return false;
      continue;
    }
    float inv = 1.0f / d[i];
    float t1 = (-h[i] - p[i]) * inv, t2 = (h[i] - p[i]) * inv;
    if (t1 > t2) std::swap(t1, t2);
    // The slab entered last is the face that is hit, so its axis gives the normal.
    if (t1 > tmin) {
      tmin = t1;
      axis = i;
    }
    tmax = std::min(tmax, t2);
    if (tmin > tmax || tmax < 0) return false;
  }
  // Entry behind the origin, with tmax not negative, means the ray starts inside.
  if (tmin < 0 || axis < 0) {
    if (!inside) return false;
    t = 0;
    n = -d;
    return true;
  }
  t = tmin;
  n = btVector3(0, 0, 0);
  n[axis] = d[axis] > 0 ? -1 : 1;
  return true;
}

// Ray against a sphere of radius r at c; t >= 0.
bool RaySphere(const btVector3& p, const btVector3& d, const btVector3& c, float r, bool inside, float& t, btVector3& n) {
  // Solves t^2 + 2bt + cc = 0. From 3 above a unit sphere looking down, b is -3, cc is 8 and disc
  // is 1, so t is 2.
  btVector3 m = p - c;
  float b = m.dot(d);
  float cc = m.dot(m) - r * r;
  if (cc <= 0) {
    if (!inside) return false;
    t = 0;
    n = -d;
    return true;
  }
  // The start is outside and the ray heads away from the centre.
  if (b > 0) return false;
  float disc = b * b - cc;
  if (disc < 0) return false;
  t = -b - std::sqrt(disc);
  if (t < 0) t = 0;
  n = (m + d * t) / r;
  return true;
}

// Ray against a capsule along local axis k: a segment of half length hh swept by radius r.
bool RayCapsule(const btVector3& p, const btVector3& d, int k, float hh, float r, bool inside, float& t, btVector3& n) {
  // Starting inside: nearest point of the segment closer than r.
  btVector3 onAxis(0, 0, 0);
  // p clamped to the segment is the nearest point on it.
  onAxis[k] = std::clamp(float(p[k]), -hh, hh);
  if ((p - onAxis).length2() <= r * r) {
    if (!inside) return false;
    t = 0;
    n = -d;
    return true;
  }
  float best = kInf;
  btVector3 bestN;
  // The side: an infinite cylinder cut to the segment.
  btVector3 p2 = p, d2 = d;
  // Dropping the axis component leaves a circle problem in the plane. d2 is no longer a unit
  // vector, hence the division by a.
  p2[k] = 0;
  d2[k] = 0;
  float a = d2.dot(d2);
  if (a > kParallel) {
    float b = p2.dot(d2), c = p2.dot(p2) - r * r;
    float disc = b * b - a * c;
    if (disc >= 0) {
      float tc = (-b - std::sqrt(disc)) / a;
      if (tc >= 0 && std::abs(p[k] + d[k] * tc) <= hh) {
        best = tc;
        bestN = (p2 + d2 * tc) / r;
      }
    }
  }
  // The caps.
  for (float side : {-1.0f, 1.0f}) {
    // Whole spheres will do, as their inner halves lie within the capsule. Starts inside were
    // settled above, so false is passed here.
    btVector3 c(0, 0, 0);
    c[k] = side * hh;
    float ts;
    btVector3 ns;
    if (RaySphere(p, d, c, r, false, ts, ns) && ts < best) {
      best = ts;
      bestN = ns;
    }
  }
  if (best == kInf) return false;
  t = best;
  n = bestN;
  return true;
}
}  // namespace

ExactRay::ExactRay(const btVector3& f, const btVector3& t, bool hitFromInside)
    : from(f), to(t), hitFromInside_(hitFromInside) {
  btVector3 delta = to - from;
  length = delta.length();
  direction = length > 0 ? delta / length : btVector3(0, -1, 0);
  for (int i = 0; i < 3; ++i) {
    // Bullet's broadphase reads these inherited fields to test the ray against bounds; a zero
    // component gets a huge inverse instead of a division by zero.
    m_rayDirectionInverse[i] = direction[i] == 0 ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / direction[i];
    m_signs[i] = m_rayDirectionInverse[i] < 0;
  }
  m_lambda_max = length;
  limit_ = length;
}

void ExactRay::Cast(btBroadphaseInterface& broadphase) {
  if (length <= 0) return;
  broadphase.rayTest(from, to, *this);
}

bool ExactRay::process(const btBroadphaseProxy* proxy) {
  auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
  if (!obj || !AcceptObject(obj)) return true;
  const btCollisionShape* shape = obj->getCollisionShape();
  const btTransform& t = obj->getWorldTransform();
  if (shape->isCompound()) {
    auto* compound = static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
      TestLeaf(obj, i, compound->getChildShape(i), t * compound->getChildTransform(i));
  } else {
    TestLeaf(obj, -1, shape, t);
  }
  // True lets the broadphase go on: candidates do not come in order of distance.
  return true;
}

void ExactRay::TestLeaf(const btCollisionObject* obj, int child, const btCollisionShape* shape, const btTransform& t) {
  // Into the shape's frame: rotation keeps the direction a unit vector.
  btVector3 p = t.invXform(from);
  btVector3 d = t.getBasis().transpose() * direction;
  float hit = 0;
  btVector3 n;
  bool any = false;
  switch (shape->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE:
      any = RayBox(p, d, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), hitFromInside_, hit, n);
      break;
    case SPHERE_SHAPE_PROXYTYPE:
      any = RaySphere(p, d, btVector3(0, 0, 0), static_cast<const btSphereShape*>(shape)->getRadius(), hitFromInside_, hit, n);
      break;
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* c = static_cast<const btCapsuleShape*>(shape);
      any = RayCapsule(p, d, c->getUpAxis(), c->getHalfHeight(), c->getRadius(), hitFromInside_, hit, n);
      break;
    }
    default:
      return;  // shapes without volume (a body made of wheels only)
  }
  // Filters are asked only about hits that could still count.
  if (!any || hit > limit_) return;
  if (!AcceptLeaf(obj, child)) return;
  limit_ = Report(obj, child, hit, (t.getBasis() * n).normalized());
}

float ExactRay::Report(const btCollisionObject* obj, int child, float d, const btVector3& n) {
  // On a tie the earlier hit stays. The returned distance shrinks the limit; an override that
  // returns the full length keeps receiving farther hits.
  if (hitObject && d >= distance) return distance;
  hitObject = obj;
  hitChild = child;
  distance = d;
  normal = n;
  return d;
}

}  // namespace engine
