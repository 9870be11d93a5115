/*
 * Moves an upright capsule through the Bullet world with sweep tests and writes the result to both
 * the transform and the capsule's collision object. Move builds queued changes, pushes the capsule
 * out of overlaps, then tries the motion as a lift, a slide and a drop, and repeats it without the
 * lift if that ended on too steep a slope. The grounded state left by one Move decides whether the
 * next may step up and snap down. SimpleMove keeps a fall speed between calls and feeds it to
 * Move.
 */
#include "engine/physics/CharacterController.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

namespace {
constexpr int kSlideIterations = 4;

struct SweepResult {
  bool hit = false;
  float fraction = 1;
  Vec3 normal{0, 1, 0};
};

// The closest solid thing the capsule runs into, ignoring itself and what it is moving away from.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  SweepCallback(const btCollisionObject* self, const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), self(self), dir((to - from).normalized()) {}
  const btCollisionObject* self;
  btVector3 dir;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // Objects without contact response, such as triggers, do not block the capsule.
    if (obj == self || !obj->hasContactResponse()) return false;
    return ClosestConvexResultCallback::needsCollision(proxy);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // Returning 1 leaves the closest fraction as it was, so the sweep goes on. Otherwise a wall
    // the capsule already touches could stop it from sliding along or backing off.
    if (n.dot(dir) > -1e-4f) return btScalar(1);  // leaving that surface
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

// Pushes out of whatever the capsule overlaps.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  explicit OverlapCallback(const btCollisionObject* self) : self(self) {}
  const btCollisionObject* self;
  btVector3 push{0, 0, 0};
  bool any = false;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (obj == self || !obj->hasContactResponse()) return false;
    return ContactResultCallback::needsCollision(proxy);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper*, int, int) override {
    float depth = cp.getDistance();
    // Overlaps shallower than 0.001 count as resting contact, which lets the push-out loop in Move
    // end early.
    if (depth >= -1e-3f) return 0;
    // Bullet's normal points from B to A, so it is flipped when the capsule is B; either way the
    // push leads out of the other object. Depth is negative here: -0.05 gives a push of 0.05 along
    // n.
    btVector3 n = a->getCollisionObject() == self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    btVector3 p = n * -depth;
    // Keep the largest push along each axis so that two contacts on one side do not add up.
    for (int i = 0; i < 3; ++i)
      if (std::abs(p[i]) > std::abs(push[i])) push[i] = p[i];
    any = true;
    return 0;
  }
};
}  // namespace

CharacterController::CharacterController() = default;
CharacterController::~CharacterController() = default;

// Does not use DescribeColliderFields, so isTrigger, friction and bounciness are not described for
// a character.
void CharacterController::Describe(Fields<CharacterController>& f) {
  f.Field("center", &Collider::center)
      .Field("layer", &Collider::layer)
      .Field("height", &CharacterController::height)
      .Field("radius", &CharacterController::radius)
      .Field("slopeLimit", &CharacterController::slopeLimit)
      .Field("stepOffset", &CharacterController::stepOffset)
      .Field("skinWidth", &CharacterController::skinWidth)
      .Field("minMoveDistance", &CharacterController::minMoveDistance);
}

// The last value is the capsule's axis: 1 is y, the upright one.
ShapeDesc CharacterController::Shape() const { return {ShapeDesc::Kind::Capsule, {radius.get(), height.get(), 1}}; }

CollisionFlags CharacterController::Move(const Vec3& motion) {
  Transform& t = object().transform();
  const Vec3 startObject = t.position();
  const float dt = Engine::TryGet() && Time::deltaTime() > 0 ? Time::deltaTime() : 0.02f;
  // Too short a motion changes neither position, flags nor grounded state; callers get the flags
  // of the last real move.
  if (glm::length(motion) < minMoveDistance) {
    velocity_ = Vec3(0);
    return flags_;
  }
  ColliderState& state = physicsState();
  if (!state.world || !state.registered) {
    t.SetPosition(startObject + motion);
    velocity_ = motion / dt;
    return flags_ = CollisionFlags::None;
  }
  PhysicsWorldImpl& impl = state.world->impl();
  // Must come before the object and shape are read: a changed height or radius is only queued
  // until a flush builds it.
  impl.sync.Flush();
  btCollisionObject* self = state.object.get();
  if (!self || !state.shape) {
    t.SetPosition(startObject + motion);
    velocity_ = motion / dt;
    return flags_ = CollisionFlags::None;
  }
  // This cast relies on Shape() describing a capsule, which MakeShape turns into a convex Bullet
  // shape.
  auto* shape = static_cast<btConvexShape*>(state.shape.get());
  // Sweeps work on the capsule's centre, the transform on the object's origin. The offset stays
  // valid throughout because Move changes only the position, not rotation or scale.
  const Vec3 offset = t.TransformPoint(center) - startObject;
  const float skin = std::max(skinWidth, 0.001f);
  // Least upward part of a normal that can be stood on. A limit of 45 degrees gives 0.707: a 30
  // degree slope (0.866) is walkable, a 60 degree one (0.5) is not.
  const float walkable = std::cos(glm::radians(std::clamp(slopeLimit, 0.0f, 90.0f)));
  const btQuaternion upright(0, 0, 0, 1);

  auto sweep = [&](const Vec3& from, const Vec3& to) {
    SweepResult out;
    // The callback normalizes the direction, which a zero-length sweep does not have. This also
    // means that after a hit, advance can divide by the length.
    if (glm::length(to - from) < 1e-6f) return out;
    btTransform a(upright, ToBt(from)), b(upright, ToBt(to));
    SweepCallback cb(self, a.getOrigin(), b.getOrigin());
    impl.world.convexSweepTest(shape, a, b, cb, 0);
    if (cb.hasHit()) {
      out.hit = true;
      out.fraction = cb.m_closestHitFraction;
      out.normal = glm::normalize(FromBt(cb.m_hitNormalWorld));
    }
    return out;
  };
  // Moves along delta until something is hit, keeping skin away from it.
  auto advance = [&](Vec3& pos, const Vec3& delta, SweepResult& hit) {
    float len = glm::length(delta);
    hit = sweep(pos, pos + delta);
    if (!hit.hit) {
      pos += delta;
      return len;
    }
    // With length 1, a hit at 0.5 and skin 0.08, the capsule travels 0.42. Closer than the skin it
    // stays put rather than backing up.
    float travel = std::max(hit.fraction * len - skin, 0.0f);
    pos += delta / len * travel;
    return travel;
  };

  Vec3 pos = startObject + offset;
  // Out of anything we were put into.
  for (int i = 0; i < 4; ++i) {
    // contactTest reads the object's own transform, so each pass must place it first. The push is
    // stretched by 1% to end clear of the surface; after four passes the move goes on from
    // wherever it got to.
    self->setWorldTransform(btTransform(upright, ToBt(pos)));
    OverlapCallback overlap(self);
    impl.world.contactTest(self, overlap);
    if (!overlap.any) break;
    pos += FromBt(overlap.push) * 1.01f;
  }
  const Vec3 start = pos;

  // Starts from the same position and resets its outputs on each call, so that a second try
  // replaces the first entirely.
  auto attempt = [&](float stepUp, CollisionFlags& flags, bool& landedSteep) {
    Vec3 p = start;
    flags = CollisionFlags::None;
    landedSteep = false;
    SweepResult hit;
    // Under a low ceiling the lift is shorter than asked; the distance really risen is what the
    // drop below has to undo.
    float lift = stepUp > 0 ? advance(p, kUp * stepUp, hit) : 0.0f;

    // Across: slide along what is met.
    Vec3 remaining{motion.x, 0, motion.z};
    for (int i = 0; i < kSlideIterations && glm::length(remaining) > 1e-5f; ++i) {
      Vec3 before = p;
      advance(p, remaining, hit);
      if (!hit.hit) break;
      Vec3 left = remaining - (p - before);
      // Removing the part that runs into the surface turns (1, 0, 0) on a 30 degree slope into
      // (0.75, 0.433, 0), which climbs. On a 60 degree slope it gives (0.25, 0.433, 0), and the
      // clamp drops the rise.
      if (hit.normal.y < walkable) {
        flags = flags | CollisionFlags::Sides;
        left -= hit.normal * glm::dot(left, hit.normal);
        left.y = std::min(left.y, 0.0f);  // a wall or a steep slope is not climbed
      } else {
        left -= hit.normal * glm::dot(left, hit.normal);
      }
      remaining = left;
    }

    // Up or down: the motion's own height, the step lift undone, and, on the ground, a snap
    // that keeps the feet on stairs and slopes going down.
    float dy = motion.y - lift;
    if (dy > 0) {
      advance(p, kUp * dy, hit);
      if (hit.hit) flags = flags | CollisionFlags::Above;
    } else {
      // With motion.y -0.1 and a lift of 0.3, dy is -0.4 and a snap of 0.3 makes the probe 0.7.
      // Rising motion gets no snap, or a jump would be pulled back to the floor.
      float snap = (grounded_ && motion.y <= 0) ? std::max(stepOffset, 0.0f) : 0.0f;
      float probe = -dy + snap;
      if (probe > 1e-6f) {
        hit = sweep(p, p - kUp * probe);
        if (hit.hit) {
          float travel = std::max(hit.fraction * probe - skin, 0.0f);
          p -= kUp * travel;
          if (hit.normal.y >= walkable)
            flags = flags | CollisionFlags::Below;
          else {
            flags = flags | CollisionFlags::Sides;
            landedSteep = stepUp > 0;
          }
        } else {
          // No ground within reach: only dy is applied, not the snap, so walking off a ledge does
          // not drop the capsule by an extra stepOffset.
          p -= kUp * -dy;
        }
      }
    }
    return p;
  };

  CollisionFlags flags;
  bool landedSteep;
  // The step lift is for walking on the ground; in the air or standing still the capsule is not
  // raised.
  const bool horizontal = glm::length(Vec2(motion.x, motion.z)) > 1e-6f;
  Vec3 pos2 = attempt(grounded_ && horizontal ? stepOffset : 0.0f, flags, landedSteep);
  if (landedSteep) pos2 = attempt(0, flags, landedSteep);  // the "step" was a slope too steep

  t.SetPosition(pos2 - offset);
  self->setWorldTransform(btTransform(upright, ToBt(pos2)));
  impl.world.updateSingleAabb(self);
  // Read after SetPosition, so the count covers this move and marks the pose as already mirrored
  // to the object.
  state.seenChange = t.changeCount();
  // Measured from the distance really covered, so a blocked move reports less than was asked, and
  // a push out of an overlap counts too.
  velocity_ = (pos2 - offset - startObject) / dt;
  grounded_ = HasFlag(flags, CollisionFlags::Below);
  flags_ = flags;
  return flags;
}

bool CharacterController::SimpleMove(const Vec3& speed) {
  const float dt = Engine::TryGet() && Time::deltaTime() > 0 ? Time::deltaTime() : 0.02f;
  PhysicsWorld* world = physicsState().world ? physicsState().world : object().scene().GetSystem<PhysicsWorld>();
  float g = world ? world->gravity().y : -9.81f;
  // Fall speed builds up over calls: at -9.81 and 0.02 s the first call adds -0.196 and moves down
  // by about 0.004. Landing resets it, so walking off an edge later starts a fresh fall.
  fallSpeed_ += g * dt;
  CollisionFlags f = Move({speed.x * dt, fallSpeed_ * dt, speed.z * dt});
  if (HasFlag(f, CollisionFlags::Below)) fallSpeed_ = 0;
  // Stops upward speed at a ceiling; it can be positive only when gravity's y is.
  if (HasFlag(f, CollisionFlags::Above)) fallSpeed_ = std::min(fallSpeed_, 0.0f);
  return grounded_;
}

}  // namespace engine
