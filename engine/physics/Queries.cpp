/*
 * Answers ray queries by turning the request into a finite segment and letting ExactRay::Cast find
 * candidates through the broadphase. QueryRay's overrides decide what counts: the object (triggers
 * or not) and the collider on its leaf (registered and in the mask). Report then either leaves the
 * closest hit to ExactRay, from whose fields CastRay fills closest, or gathers each reported hit
 * for sorting.
 */
#include "engine/physics/Queries.h"

#include <algorithm>

#include "engine/physics/ExactRay.h"

namespace engine {

namespace {
constexpr float kFar = 1e5f;  // the broadphase walk needs an end

struct QueryRay : ExactRay {
  QueryRay(const btVector3& from, const btVector3& to, uint32_t mask, bool triggers, std::vector<RaycastHit>* all)
      : ExactRay(from, to, false), mask(mask), triggers(triggers), all(all) {}
  uint32_t mask;
  bool triggers;
  std::vector<RaycastHit>* all;

  bool AcceptObject(const btCollisionObject* obj) override { return triggers || obj->hasContactResponse(); }
  bool AcceptLeaf(const btCollisionObject* obj, int child) override {
    // A collider that left during a contact dispatch stays in Bullet until the dispatch ends.
    Collider* c = ColliderOf(obj, child);
    // The layer is cut to 0..31 because a shift by 32 or more is undefined; layer 33 would test
    // bit 1.
    return c && StateOf(*c).registered && (mask & (1u << (uint32_t(c->layer) & 31u)));
  }
  float Report(const btCollisionObject* obj, int child, float d, const btVector3& n) override {
    if (!all) return ExactRay::Report(obj, child, d, n);
    RaycastHit hit;
    hit.collider = ColliderOf(obj, child);
    hit.distance = d;
    hit.point = FromBt(from + direction * d);
    hit.normal = FromBt(n);
    all->push_back(hit);
    return length;  // keep going for the rest
  }
};
}  // namespace

bool CastableRay(const Vec3& direction, float maxDistance) { return glm::length(direction) >= 1e-9f && maxDistance > 0; }

bool CastRay(btBroadphaseInterface& broadphase, const Vec3& origin, const Vec3& direction, float maxDistance,
             RaycastHit* closest, std::vector<RaycastHit>* all, uint32_t layerMask, QueryTriggers triggers) {
  if (!CastableRay(direction, maxDistance)) return false;
  float reach = std::min(maxDistance, kFar);
  btVector3 from = ToBt(origin);
  // Dividing by the length keeps distances in world units: direction (0, 0, 2) with a reach of 5
  // ends 5 away, not 10.
  btVector3 to = ToBt(origin + direction / glm::length(direction) * reach);
  QueryRay ray(from, to, layerMask, triggers == QueryTriggers::Collide, all);
  ray.Cast(broadphase);
  // Hits are appended without clearing, so pass an empty vector; closest is not touched on this
  // path and may be null.
  if (all) {
    std::sort(all->begin(), all->end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return !all->empty();
  }
  if (!ray.hasHit()) return false;
  closest->collider = ColliderOf(ray.hitObject, ray.hitChild);
  closest->distance = ray.distance;
  closest->point = FromBt(from + ray.direction * ray.distance);
  closest->normal = FromBt(ray.normal);
  return closest->collider != nullptr;
}

}  // namespace engine
