#pragma once
// A scene: its objects in creation order, look-ups, and per-scene systems (the physics world).
#include <memory>
#include <span>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

// Something a scene owns beside its objects, called at fixed points of the frame.
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  virtual void EarlyFrame() {}             // after input, before physics (pointer events)
  virtual void PhysicsStep(float /*dt*/) {}  // after every component's OnPhysicsStep
  virtual void LateFrame() {}              // after late-frame calls (visibility, animation)
};

// Awake components in creation order for one per-frame callback: only those whose class
// overrides it, enabled or not (the pass skips what is not active and enabled).
struct CallList {
  std::vector<Component*> items;
  void Insert(Component* c);  // at its place in creation order
};

// The lists a scene keeps, one per callback, and the start list: components whose class
// overrides OnStart and that have not had it yet.
enum CallListIndex : int { kPhysicsStepList, kFrameList, kLateFrameList, kGuiList, kStartList, kCallListCount };

class Scene {
 public:
  Scene(std::string name, int buildIndex);
  ~Scene();
  Scene(const Scene&) = delete;

  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }

  Object* CreateObject(const std::string& name, Object* parent = nullptr);

  // Look-ups skip destroyed objects. Name and tag look-ups search active objects in creation order.
  Object* Find(const std::string& name) const;
  Object* FindWithTag(const std::string& tag) const;
  std::vector<Object*> FindAllWithTag(const std::string& tag) const;
  // "Car/Wheel Models/FL": a root object's name followed by child names, among active objects.
  Object* FindByPath(const std::string& path) const;
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
  std::vector<Object*> Roots() const;
  const std::vector<std::unique_ptr<Object>>& objects() const { return objects_; }
  // Objects made (or moved in) at or after creation index `since`, in creation order. The
  // objects are kept in creation order, so finding them is a search, not a walk of the scene.
  std::span<const std::unique_ptr<Object>> ObjectsCreatedSince(uint64_t since) const;

  template <class T>
  T* GetSystem() const {
    for (auto& s : systems_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }
  template <class T, class... A>
  T* GetOrAddSystem(A&&... args) {
    if (auto* t = GetSystem<T>()) return t;
    auto s = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = s.get();
    systems_.push_back(std::move(s));
    return raw;
  }
  const std::vector<std::unique_ptr<SceneSystem>>& systems() const { return systems_; }

  // The scene's components of type T (alive or destroyed this frame, awake or not) in creation
  // order, kept as components join and leave: for systems that visit their kind every frame.
  // The list is made on first request; asking again costs a short search.
  template <class T>
  const std::vector<Component*>& ComponentsOfKind();

  // Internal: used by the engine's frame and by Object.
  void RegisterComponent(Component* c);
  const std::vector<Component*>& components() const { return components_; }
  // Every component that got its awake call is in the call lists of the callbacks its class
  // overrides, from then until it is freed or leaves the scene.
  void Enlist(Component* c);
  CallList& calls(int list) { return calls_[list]; }
  uint64_t nextComponentOrder() const { return nextComponentOrder_; }
  void PurgeDestroyed();  // frees objects and components destroyed during the frame
  bool HasPendingDestruction() const { return pendingPurge_; }
  void NotePendingDestruction() { pendingPurge_ = true; }
  std::unique_ptr<Object> TakeObject(Object* o);
  void AdoptObject(std::unique_ptr<Object> o);
  void DestroyAll();  // OnDestroy for everything, then free
  // While assembling (a scene file or a template copy), new components wait for their awake
  // call until every field of the assembly is set.
  bool assembling() const { return assembling_ > 0; }
  uint64_t nextCreationIndex() const { return nextCreationIndex_; }
  void BeginAssembly() { ++assembling_; }
  void EndAssembly() { --assembling_; }
  // Changes whenever the shape of the scene's hierarchy may have: an object's active state, a
  // parent, a sibling order, a component added, enabled, disabled or destroyed, memory freed.
  // What keeps a view of part of the hierarchy (the UI's canvas walk) makes it again then.
  uint64_t hierarchyVersion() const { return hierarchyVersion_; }
  void NoteHierarchyChange() { ++hierarchyVersion_; }

 private:
  std::string name_;
  int buildIndex_;
  struct KindList {
    std::type_index type;
    bool (*is)(Component*);
    std::vector<Component*> items;
  };
  void AddToKinds(Component* c);
  template <class T>
  const std::vector<Component*>& KindOrAll() const;  // T's list when one is kept
  void Delist(const std::vector<Component*>& leaving);

  std::vector<std::unique_ptr<Object>> objects_;
  std::vector<Component*> components_;
  CallList calls_[kCallListCount];
  std::vector<std::unique_ptr<KindList>> kinds_;  // stable: callers keep references
  uint64_t nextComponentOrder_ = 0;
  std::vector<std::unique_ptr<SceneSystem>> systems_;
  bool pendingPurge_ = false;
  int assembling_ = 0;
  uint64_t nextCreationIndex_ = 0;
  uint64_t hierarchyVersion_ = 0;
};

// The active scene and shortcuts on it.
Scene& ActiveScene();
Object* CreateObject(const std::string& name, Object* parent = nullptr);
Object* Find(const std::string& nameOrPath);  // a path when it holds '/', else a name
Object* FindWithTag(const std::string& tag);
std::vector<Object*> FindAllWithTag(const std::string& tag);
template <class T>
T* FindObjectOfType(bool includeInactive = false) { return ActiveScene().FindObjectOfType<T>(includeInactive); }
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) { return ActiveScene().FindObjectsOfType<T>(includeInactive); }

// Destruction reads as missing at once and frees memory at the end of the frame.
void Destroy(Object* o);
void Destroy(Component* c);
// Keeps an object (a root) and its subtree across scene changes.
void DontDestroyOnLoad(Object* o);

template <class T>
const std::vector<Component*>& Scene::ComponentsOfKind() {
  static_assert(std::is_base_of_v<Component, T>, "kinds are component types");
  const std::type_index type(typeid(T));
  for (auto& k : kinds_)
    if (k->type == type) return k->items;
  auto k = std::make_unique<KindList>(KindList{type, [](Component* c) { return dynamic_cast<T*>(c) != nullptr; }, {}});
  for (Component* c : components_)
    if (k->is(c)) k->items.push_back(c);
  kinds_.push_back(std::move(k));
  return kinds_.back()->items;
}

template <class T>
const std::vector<Component*>& Scene::KindOrAll() const {
  const std::type_index type(typeid(T));
  for (auto& k : kinds_)
    if (k->type == type) return k->items;
  return components_;
}

template <class T>
T* Scene::FindObjectOfType(bool includeInactive) const {
  for (Component* c : KindOrAll<T>())
    if (c->IsAlive() && (includeInactive || c->object().activeInHierarchy()))
      if (auto* t = dynamic_cast<T*>(c)) return t;
  return nullptr;
}
template <class T>
std::vector<T*> Scene::FindObjectsOfType(bool includeInactive) const {
  std::vector<T*> out;
  for (Component* c : KindOrAll<T>())
    if (c->IsAlive() && (includeInactive || c->object().activeInHierarchy()))
      if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
  return out;
}

}  // namespace engine
