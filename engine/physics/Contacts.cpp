/*
 * Turns the contact points Bullet holds after a step into calls on listener components. Collect
 * gathers trigger pairs and touching points, then compares the trigger pairs with those of the
 * step before to queue enter, stay and exit events. Dispatch delivers the trigger events first and
 * the collision records after them. Listeners are game code and may remove colliders while being
 * called, so pairs carry ids that are checked again before use, and Left edits the event queue in
 * the middle of a dispatch.
 */
#include "engine/physics/Contacts.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/ContactListener.h"

namespace engine {

namespace {
// Contact points further apart than this are not touching yet (Bullet keeps points a little
// before contact).
constexpr float kTouchDistance = 0.005f;

// The order of the ids matters: (2, 7) gives 2 * 2^32 + 7, which is not the key of (7, 2). Sorting
// by key groups pairs by the first id, then the second.
uint64_t PairKey(uint32_t a, uint32_t b) { return (uint64_t(a) << 32) | b; }

bool Receives(const Component* c, const Object& o) { return c->IsAlive() && c->enabled() && o.activeInHierarchy(); }

// The body a collider is part of, while that body is in the world.
Rigidbody* BodyOf(const Collider* c) {
  // A collider can still point to a body that is not registered; it then counts as having none.
  Rigidbody* b = StateOf(*c).body;
  return b && StateOf(*b).registered ? b : nullptr;
}

// A body's linear velocity comes first, then a character's own velocity, else zero. The user index
// is what makes the static cast to CharacterController valid.
Vec3 VelocityOf(const Collider* c) {
  if (Rigidbody* b = BodyOf(c))
    if (btRigidBody* rb = StateOf(*b).body.get()) return FromBt(rb->getLinearVelocity());
  const ColliderState& s = StateOf(*c);
  if (s.object && s.object->getUserIndex() == kCharacterObject) return static_cast<const CharacterController*>(c)->velocity();
  return Vec3(0);
}
}  // namespace

// Looks up the dynamic class of c. Only the yes or no is cached, because the listener part sits at
// a different address in each object; a class known not to listen skips the cast.
ContactListener* ListenerTypes::Of(Component* c) {
  const std::type_info* type = &typeid(*c);
  for (const auto& [known, listens] : known_)
    if (known == type) return listens ? dynamic_cast<ContactListener*>(c) : nullptr;
  auto* listener = dynamic_cast<ContactListener*>(c);
  known_.emplace_back(type, listener != nullptr);
  return listener;
}

// Starting capacities, not limits. The lists are cleared rather than freed, so they keep their
// storage from step to step.
Contacts::Contacts(const PhysicsWorld& owner) : owner_(owner) {
  pairs_.reserve(64);
  pairsNow_.reserve(64);
  events_.reserve(64);
  records_.reserve(256);
  contactsA_.reserve(64);
  contactsB_.reserve(64);
}

// Forgets everything without reporting exits.
void Contacts::Clear() {
  pairs_.clear();
  events_.clear();
  records_.clear();
}

template <class Call>
void Contacts::CallListeners(Object& o, const char* what, const Call& call) {
  const auto& components = o.components();
  // The index and size are read afresh each round, since a listener may add components and move
  // the array. Receives is also asked each time, so a component disabled by an earlier call is
  // skipped.
  for (size_t i = 0; i < components.size(); ++i) {
    Component* c = components[i].get();
    if (!Receives(c, o)) continue;
    ContactListener* l = listeners_.Of(c);
    if (!l) continue;
    Engine::Guard(what, c, [l, &call] { call(*l); });
  }
}

// ---- collecting ----------------------------------------------------------------------------

void Contacts::Collect(btCollisionDispatcher& dispatcher) {
  pairsNow_.clear();
  records_.clear();
  const int manifolds = dispatcher.getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int n = m->getNumContacts();
    // Bullet can keep a manifold for two objects whose bounds overlap although the shapes do not
    // touch.
    if (n == 0) continue;
    const btCollisionObject* a = m->getBody0();
    const btCollisionObject* b = m->getBody1();
    const bool trigA = !a->hasContactResponse(), trigB = !b->hasContactResponse();
    if (trigA || trigB) {
      for (int k = 0; k < n; ++k) {
        const btManifoldPoint& p = m->getContactPoint(k);
        // Triggers need real overlap: a point 0.003 apart makes a collision record further down
        // but no trigger pair here.
        if (p.getDistance() > 0) continue;
        Collider* ca = ColliderOf(a, p.m_index0);
        Collider* cb = ColliderOf(b, p.m_index1);
        if (!ca || !cb) break;
        // If both sides are triggers, a takes the trigger role; DeliverTrigger tells both sides in
        // either case.
        Collider* trigger = trigA ? ca : cb;
        Collider* other = trigA ? cb : ca;
        const uint32_t tid = StateOf(*trigger).id, oid = StateOf(*other).id;
        pairsNow_.push_back({PairKey(tid, oid), trigger, other, tid, oid});
        break;  // a manifold holds one pair of shapes
      }
      continue;
    }
    for (int k = 0; k < n; ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      if (p.getDistance() > kTouchDistance) continue;
      Collider* ca = ColliderOf(a, p.m_index0);
      Collider* cb = ColliderOf(b, p.m_index1);
      if (!ca || !cb) continue;
      ContactRecord r;
      r.impulse = p.getAppliedImpulse();
      r.point.separation = p.getDistance();
      // Each pair is kept from the side of its older collider; normals point towards that side.
      if (StateOf(*ca).id < StateOf(*cb).id) {
        // Bullet's normal points from B towards A, so it is kept when A is the older side and
        // negated otherwise. In both branches the point lies on the surface of r.b, which
        // DispatchCollisions relies on when it flips the point.
        r.a = ca, r.b = cb;
        r.point.point = FromBt(p.getPositionWorldOnB());
        r.point.normal = FromBt(p.m_normalWorldOnB);
      } else {
        r.a = cb, r.b = ca;
        r.point.point = FromBt(p.getPositionWorldOnA());
        r.point.normal = -FromBt(p.m_normalWorldOnB);
      }
      r.aId = StateOf(*r.a).id;
      r.bId = StateOf(*r.b).id;
      r.key = PairKey(r.aId, r.bId);
      r.point.thisCollider = r.a;
      r.point.otherCollider = r.b;
      records_.push_back(r);
    }
  }
  auto byKey = [](const TriggerPair& x, const TriggerPair& y) { return x.key < y.key; };
  // Sorting puts equal keys side by side, which both the unique below and the merge after it need.
  std::sort(pairsNow_.begin(), pairsNow_.end(), byKey);
  pairsNow_.erase(std::unique(pairsNow_.begin(), pairsNow_.end(),
                              [](const TriggerPair& x, const TriggerPair& y) { return x.key == y.key; }),
                  pairsNow_.end());
  // Contact records stay in manifold order: with our shapes each pair of colliders has one
  // manifold, so a pair's points are already together.

  // Enter, stay and exit against the pairs of the previous step (both lists are sorted).
  events_.clear();
  // Walks both lists in key order. With 3 and 5 before and 5 and 8 now, the events are Exit 3,
  // Stay 5, Enter 8, Stay 8: a new pair gets its first stay in the same step as its enter.
  size_t i = 0, j = 0;
  while (i < pairs_.size() || j < pairsNow_.size()) {
    // The size tests come before the subscripts, so a list that has run out is not read.
    if (j == pairsNow_.size() || (i < pairs_.size() && pairs_[i].key < pairsNow_[j].key)) {
      events_.push_back({EventKind::Exit, pairs_[i++]});
    } else if (i == pairs_.size() || pairsNow_[j].key < pairs_[i].key) {
      events_.push_back({EventKind::Enter, pairsNow_[j]});
      events_.push_back({EventKind::Stay, pairsNow_[j++]});
    } else {
      events_.push_back({EventKind::Stay, pairsNow_[j++]});
      ++i;
    }
  }
  // Done before any listener runs, so Left finds the current pairs in pairs_ when a call removes a
  // collider.
  pairs_.swap(pairsNow_);
}

// ---- dispatching ---------------------------------------------------------------------------

void Contacts::Dispatch() {
  // While this is set, PhysicsWorldImpl::Leave only retires what leaves and puts off dismantling
  // it.
  dispatching_ = true;
  DispatchTriggers();
  DispatchCollisions();
  dispatching_ = false;
}

// Tells both colliders' objects and, where they differ, the objects of their bodies. Each receiver
// is handed the collider of the opposite side.
void Contacts::DeliverTrigger(EventKind kind, Collider* trigger, Collider* other) {
  static constexpr const char* kNames[] = {"OnTriggerEnter", "OnTriggerStay", "OnTriggerExit"};
  Object* targets[4];
  Collider* args[4];
  int n = 0;
  // Only the same object with the same argument is dropped. An object that stands on both sides of
  // the pair hears two calls, one for each collider.
  auto add = [&](Object* o, Collider* arg) {
    for (int k = 0; k < n; ++k)
      if (targets[k] == o && args[k] == arg) return;
    targets[n] = o;
    args[n] = arg;
    ++n;
  };
  Rigidbody* triggerBody = BodyOf(trigger);
  Rigidbody* otherBody = BodyOf(other);
  add(&trigger->object(), other);
  if (triggerBody && &triggerBody->object() != &trigger->object()) add(&triggerBody->object(), other);
  add(&other->object(), trigger);
  if (otherBody && &otherBody->object() != &other->object()) add(&otherBody->object(), trigger);

  for (int k = 0; k < n; ++k) {
    Collider& arg = *args[k];
    switch (kind) {
      case EventKind::Enter:
        CallListeners(*targets[k], kNames[0], [&arg](ContactListener& l) { l.OnTriggerEnter(arg); });
        break;
      case EventKind::Stay:
        CallListeners(*targets[k], kNames[1], [&arg](ContactListener& l) { l.OnTriggerStay(arg); });
        break;
      case EventKind::Exit:
        CallListeners(*targets[k], kNames[2], [&arg](ContactListener& l) { l.OnTriggerExit(arg); });
        break;
    }
  }
}

void Contacts::DispatchTriggers() {
  inTriggers_ = true;
  // The cursor is a member so that Left can tell delivered events from waiting ones. It is an
  // index because Left may insert into events_ and move its storage.
  for (eventCursor_ = 0; eventCursor_ < events_.size(); ++eventCursor_) {
    const TriggerEvent& e = events_[eventCursor_];
    // Exits of pairs that ended this step; both sides still exist (a removed collider has
    // already been told and dropped from the list).
    if (e.kind != EventKind::Exit && (!Valid(e.pair.trigger, e.pair.triggerId) || !Valid(e.pair.other, e.pair.otherId)))
      continue;
    TriggerEvent copy = e;  // the list may grow while game code runs
    DeliverTrigger(copy.kind, copy.pair.trigger, copy.pair.other);
  }
  events_.clear();
  inTriggers_ = false;
}

// Collects the pairs to end in gone, corrects the events still waiting, and calls listeners only
// at the end, as those calls may come back into Left.
void Contacts::Left(Collider* c) {
  auto involves = [c](const TriggerPair& p) { return p.trigger == c || p.other == c; };
  std::vector<TriggerPair> gone;
  for (const TriggerPair& p : pairs_)
    if (involves(p)) gone.push_back(p);
  // Erased before any exit is told, so a nested Left for the other collider does not find the same
  // pair here again.
  std::erase_if(pairs_, involves);
  if (inTriggers_ && eventCursor_ < events_.size()) {
    for (size_t k = eventCursor_ + 1; k < events_.size(); ++k) {
      TriggerEvent& e = events_[k];
      if (!involves(e.pair)) continue;
      // Pairs with a waiting Exit are no longer in pairs_, so the search above missed them.
      if (e.kind == EventKind::Exit) {
        gone.push_back(e.pair);  // ended this step anyway: tell it now
      } else if (e.kind == EventKind::Enter) {
        // Began this step but nobody heard of it yet: it never happened for the receivers.
        std::erase_if(gone, [&](const TriggerPair& p) { return p.key == e.pair.key; });
      }
      e.kind = EventKind::Stay;  // stale now: skipped, as c is no longer valid
    }
    // The call being delivered right now reaches all its receivers first; its exit follows.
    const TriggerPair current = events_[eventCursor_].pair;
    if (events_[eventCursor_].kind != EventKind::Exit && involves(current)) {
      auto it = std::find_if(gone.begin(), gone.end(), [&](const TriggerPair& p) { return p.key == current.key; });
      if (it != gone.end()) {
        gone.erase(it);
        // Placed right after the cursor, so it is the next event handled. If the pair's other
        // collider leaves during the same call, the loop above turns this Exit stale and a new one
        // is queued, so the exit is still told once.
        events_.insert(events_.begin() + std::ptrdiff_t(eventCursor_ + 1), TriggerEvent{EventKind::Exit, current});
      }
    }
  }
  for (const TriggerPair& p : gone) DeliverTrigger(EventKind::Exit, p.trigger, p.other);
}

// Makes one call per receiver for each run of records with the same key, however many points the
// pair has.
void Contacts::DispatchCollisions() {
  size_t i = 0;
  while (i < records_.size()) {
    size_t j = i + 1;
    while (j < records_.size() && records_[j].key == records_[i].key) ++j;
    const ContactRecord first = records_[i];
    if (Valid(first.a, first.aId) && Valid(first.b, first.bId)) {
      contactsA_.clear();
      contactsB_.clear();
      Vec3 impulse{0, 0, 0};
      // Builds both views of the contact: a's as stored, b's with normal, surface point and
      // colliders swapped. Two points with normal (0, 1, 0) and impulses 2 and 3 add up to (0, 5,
      // 0) for a, and b is given (0, -5, 0).
      for (size_t k = i; k < j; ++k) {
        const ContactPoint& p = records_[k].point;
        contactsA_.push_back(p);
        ContactPoint flipped = p;
        flipped.normal = -p.normal;
        flipped.point = p.point + p.normal * p.separation;  // on a's surface
        flipped.thisCollider = p.otherCollider;
        flipped.otherCollider = p.thisCollider;
        contactsB_.push_back(flipped);
        impulse += p.normal * records_[k].impulse;
      }
      Rigidbody* bodyA = BodyOf(first.a);
      Rigidbody* bodyB = BodyOf(first.b);
      Vec3 va = VelocityOf(first.a), vb = VelocityOf(first.b);
      // Velocity is that of the other side relative to the receiver: if a falls at (0, -2, 0) onto
      // a resting b, a is given (0, 2, 0). The spans look into scratch lists that the next pair
      // refills, so a listener must copy points it wants to keep.
      Collision forA{first.b, bodyB, vb - va, impulse, std::span<const ContactPoint>(contactsA_)};
      Collision forB{first.a, bodyA, va - vb, -impulse, std::span<const ContactPoint>(contactsB_)};

      Object* targets[4];
      const Collision* args[4];
      int n = 0;
      // Unlike trigger calls, an object is added once whatever the argument, so one that owns both
      // colliders hears only a's view.
      auto add = [&](Object* o, const Collision* arg) {
        for (int k = 0; k < n; ++k)
          if (targets[k] == o) return;
        targets[n] = o;
        args[n] = arg;
        ++n;
      };
      add(&first.a->object(), &forA);
      if (bodyA) add(&bodyA->object(), &forA);
      add(&first.b->object(), &forB);
      if (bodyB) add(&bodyB->object(), &forB);
      for (int k = 0; k < n; ++k) {
        const Collision& collision = *args[k];
        CallListeners(*targets[k], "OnCollisionStay",
                      [&collision](ContactListener& l) { l.OnCollisionStay(collision); });
        // The Collision refers to both colliders, so the remaining receivers are skipped once a
        // listener has removed either.
        if (!Valid(first.a, first.aId) || !Valid(first.b, first.bId)) break;
      }
    }
    i = j;
  }
  records_.clear();
}

}  // namespace engine
