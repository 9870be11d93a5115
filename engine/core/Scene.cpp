/*
 * Keeps a scene's objects, the component lists derived from them, and the look-ups and destruction
 * that work on both. The objects are owned in one list sorted by creation index, while the
 * component, call and kind lists hold bare pointers into them, so these must let go of a component
 * before it is freed. A component joins the component and kind lists when registered, and the call
 * lists through Enlist. Destroying marks things dead at once; PurgeDestroyed later cleans the
 * lists and frees the memory.
 */
#include "engine/core/Scene.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"

namespace engine {

void CallList::Insert(Component* c) {
  // Components mostly wake in creation order, so this is nearly always an append.
  auto pos = items.end();
  // A late waker goes in before the first item of higher order: with orders 1, 4, 7 in the list,
  // order 5 lands between 4 and 7.
  if (!items.empty() && items.back()->order() > c->order())
    pos = std::upper_bound(items.begin(), items.end(), c->order(), [](uint64_t o, const Component* x) { return o < x->order(); });
  items.insert(pos, c);
}

Scene::Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() { DestroyAll(); }

Object* Scene::CreateObject(const std::string& name, Object* parent) {
  auto o = std::make_unique<Object>(*this, name);
  Object* raw = o.get();
  // Indices only grow and objects are appended, which keeps objects_ sorted for the binary search
  // in ObjectsCreatedSince.
  raw->creationIndex_ = nextCreationIndex_++;
  objects_.push_back(std::move(o));
  if (parent) raw->SetParent(parent, false);
  return raw;
}

Object* Scene::Find(const std::string& name) const {
  for (auto& o : objects_)
    if (o->activeInHierarchy() && o->name() == name) return o.get();
  return nullptr;
}

Object* Scene::FindWithTag(const std::string& tag) const {
  for (auto& o : objects_)
    if (o->activeInHierarchy() && o->tag() == tag) return o.get();
  return nullptr;
}

std::vector<Object*> Scene::FindAllWithTag(const std::string& tag) const {
  std::vector<Object*> out;
  for (auto& o : objects_)
    if (o->activeInHierarchy() && o->tag() == tag) out.push_back(o.get());
  return out;
}

// One leading slash is ignored. Below the root each step takes the first active child of the
// wanted name and does not go back to try a sibling of the same name; only other roots are tried
// again.
Object* Scene::FindByPath(const std::string& path) const {
  std::string p = path;
  if (!p.empty() && p[0] == '/') p.erase(0, 1);
  size_t slash = p.find('/');
  std::string rootName = p.substr(0, slash);
  for (auto& o : objects_) {
    if (o->parent() || !o->activeInHierarchy() || o->name() != rootName) continue;
    if (slash == std::string::npos) return o.get();
    // Walk active children only, trying every root of that name.
    Object* cur = o.get();
    size_t start = slash + 1;
    bool ok = true;
    while (true) {
      size_t next = p.find('/', start);
      std::string part = p.substr(start, next == std::string::npos ? std::string::npos : next - start);
      Object* found = nullptr;
      for (Object* c : cur->children())
        if (c->activeInHierarchy() && c->name() == part) {
          found = c;
          break;
        }
      if (!found) {
        ok = false;
        break;
      }
      cur = found;
      if (next == std::string::npos) break;
      start = next + 1;
    }
    if (ok) return cur;
  }
  return nullptr;
}

// With indices 2, 5, 9 and since 5 the span starts at 5; a value above the last index gives an
// empty span. It points into objects_, so it must not be kept across creating, moving or purging
// objects.
std::span<const std::unique_ptr<Object>> Scene::ObjectsCreatedSince(uint64_t since) const {
  auto first = std::lower_bound(objects_.begin(), objects_.end(), since,
                                [](const std::unique_ptr<Object>& o, uint64_t i) { return o->creationIndex() < i; });
  return {first, objects_.end()};
}

std::vector<Object*> Scene::Roots() const {
  std::vector<Object*> out;
  for (auto& o : objects_)
    if (!o->parent() && o->IsAlive()) out.push_back(o.get());
  return out;
}

// The order number comes from a rising counter, so appending keeps components_ and the kind lists
// sorted by order.
void Scene::RegisterComponent(Component* c) {
  c->SetOrder(nextComponentOrder_++);
  components_.push_back(c);
  AddToKinds(c);
}

void Scene::AddToKinds(Component* c) {
  for (auto& k : kinds_)
    if (k->is(c)) k->items.push_back(c);
}

// A repeated call changes nothing. The start list takes only components that have not started, so
// one that moves in from another scene after its start is not queued again.
void Scene::Enlist(Component* c) {
  if (c->enlisted() || !c->IsAlive()) return;
  c->SetEnlisted(true);
  const uint8_t bits = c->callbacks();
  if (bits & kCallsPhysicsStep) calls_[kPhysicsStepList].Insert(c);
  if (bits & kCallsFrame) calls_[kFrameList].Insert(c);
  if (bits & kCallsLateFrame) calls_[kLateFrameList].Insert(c);
  if (bits & kCallsGui) calls_[kGuiList].Insert(c);
  if ((bits & kCallsStart) && !c->started()) calls_[kStartList].Insert(c);
}

// Clearing the enlisted flag matters for a move: Enlist in the next scene would otherwise return
// early.
void Scene::Delist(const std::vector<Component*>& leaving) {
  auto gone = [&](const Component* c) { return std::find(leaving.begin(), leaving.end(), c) != leaving.end(); };
  std::erase_if(components_, gone);
  for (auto& l : calls_) std::erase_if(l.items, gone);
  for (auto& k : kinds_) std::erase_if(k->items, gone);
  for (Component* c : leaving) c->SetEnlisted(false);
}

// The lists are filtered first because the test reads each component, which must still be in
// memory; only then are dead components detached and dead objects freed.
void Scene::PurgeDestroyed() {
  if (!pendingPurge_) return;
  pendingPurge_ = false;
  NoteHierarchyChange();
  auto dead = [](const Component* c) { return !c->IsAlive(); };
  std::erase_if(components_, dead);
  for (auto& l : calls_) std::erase_if(l.items, dead);
  for (auto& k : kinds_) std::erase_if(k->items, dead);
  for (auto& o : objects_)
    if (o->IsAlive()) o->DetachDeadComponents();
  // Children of a dead parent are dead too, so freeing in any order is safe.
  std::erase_if(objects_, [](const std::unique_ptr<Object>& o) { return !o->IsAlive(); });
}

// Hands ownership of this one object to the caller, or returns null when the scene does not hold
// it. Its children are not taken along.
std::unique_ptr<Object> Scene::TakeObject(Object* o) {
  for (auto it = objects_.begin(); it != objects_.end(); ++it)
    if (it->get() == o) {
      auto taken = std::move(*it);
      objects_.erase(it);
      NoteHierarchyChange();
      std::vector<Component*> mine;
      for (auto& c : taken->components()) mine.push_back(c.get());
      Delist(mine);
      return taken;
    }
  return nullptr;
}

// The object gets a fresh creation index and its components fresh orders, so it counts as the
// newest here. Components that were never awake stay out of the call lists.
void Scene::AdoptObject(std::unique_ptr<Object> o) {
  o->MoveToScene(*this);
  o->creationIndex_ = nextCreationIndex_++;
  NoteHierarchyChange();
  for (auto& c : o->components()) {
    RegisterComponent(c.get());
    if (c->awoken()) Enlist(c.get());
  }
  objects_.push_back(std::move(o));
}

void Scene::DestroyAll() {
  for (auto& o : objects_)
    if (!o->parent()) o->MarkDead();
  for (auto& o : objects_) o->MarkDead();
  components_.clear();
  for (auto& l : calls_) l.items.clear();
  systems_.clear();  // the physics world goes before the objects it points at are freed
  kinds_.clear();
  objects_.clear();
}

// ---- shortcuts -----------------------------------------------------------------------------

Scene& ActiveScene() { return Engine::Get().activeScene(); }

Object* CreateObject(const std::string& name, Object* parent) { return ActiveScene().CreateObject(name, parent); }

// "Door" finds an active object at any depth, while "/Door" holds a slash and so matches a root
// only.
Object* Find(const std::string& nameOrPath) {
  if (nameOrPath.find('/') != std::string::npos) return ActiveScene().FindByPath(nameOrPath);
  return ActiveScene().Find(nameOrPath);
}

Object* FindWithTag(const std::string& tag) { return ActiveScene().FindWithTag(tag); }
std::vector<Object*> FindAllWithTag(const std::string& tag) { return ActiveScene().FindAllWithTag(tag); }

// The parent is read before marking and then drops the child; a second call on the same object
// returns at once.
void Destroy(Object* o) {
  if (!o || !o->IsAlive()) return;
  Object* parent = o->parent();
  o->MarkDead();
  if (parent) parent->RemoveChild(o);
}

// The disable and destroy calls run while the component still counts as alive. The pending note is
// what makes the next PurgeDestroyed do its work.
void Destroy(Component* c) {
  if (!c || !c->IsAlive()) return;
  c->RunDisable();
  c->RunDestroy();
  c->MarkDead();
  c->object().scene().NotePendingDestruction();
  c->object().scene().NoteHierarchyChange();
}

void DontDestroyOnLoad(Object* o) {
  if (!o) return;
  while (o->parent()) o = o->parent();  // only roots travel; take the whole tree
  o->SetPersistent(true);
}

}  // namespace engine
