#pragma once
// Internal to engine/physics: what touched during a step and the calls that report it. After
// each step Collect reads Bullet's contact manifolds into trigger pairs (compared with the
// previous step's pairs for enter, stay and exit) and touching pairs; Dispatch then calls the
// ContactListener components of the objects involved.
#include <cstdint>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/physics/BulletWorld.h"

namespace engine {

class Component;
class ContactListener;
class Object;

// Which component classes are contact listeners, found once per class: a cross cast for every
// component at every call would cost more than the rest of the dispatch.
class ListenerTypes {
 public:
  ContactListener* Of(Component* c);

 private:
  std::vector<std::pair<const std::type_info*, bool>> known_;
};

class Contacts {
 public:
  explicit Contacts(const PhysicsWorld& owner);

  void Collect(btCollisionDispatcher& dispatcher);
  // Trigger calls, then collision calls.
  void Dispatch();
  bool dispatching() const { return dispatching_; }
  // A collider left the world (it reads as out of it already): the pairs it was in end now,
  // while its memory is still there.
  void Left(Collider* c);
  size_t pairCount() const { return pairs_.size(); }
  void Clear();

 private:
  struct TriggerPair {
    uint64_t key;
    Collider* trigger;
    Collider* other;
    uint32_t triggerId, otherId;
  };
  enum class EventKind : uint8_t { Enter, Stay, Exit };
  struct TriggerEvent {
    EventKind kind;
    TriggerPair pair;
  };
  struct ContactRecord {
    uint64_t key;
    Collider* a;
    Collider* b;
    uint32_t aId, bId;
    ContactPoint point;  // as seen from a
    float impulse;
  };

  void DispatchTriggers();
  void DispatchCollisions();
  void DeliverTrigger(EventKind kind, Collider* trigger, Collider* other);
  bool Valid(const Collider* c, uint32_t id) const { return Live(c, id, &owner_); }
  // Calls every listening component of an object that may hear calls now, in component order.
  template <class Call>
  void CallListeners(Object& o, const char* what, const Call& call);

  const PhysicsWorld& owner_;
  ListenerTypes listeners_;
  std::vector<TriggerPair> pairs_;     // inside each other after the last step
  std::vector<TriggerPair> pairsNow_;  // scratch while collecting
  std::vector<TriggerEvent> events_;
  size_t eventCursor_ = 0;
  bool inTriggers_ = false;
  bool dispatching_ = false;
  std::vector<ContactRecord> records_;
  std::vector<ContactPoint> contactsA_, contactsB_;
};

}  // namespace engine
