#pragma once
// Scene objects: name, tag, active flag, hierarchy, transform and components.
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class Component;
class Object;
class Scene;

enum class Space { Self, World };

// The pose of an object relative to its parent. World values (matrix, rotation, scale) are
// cached: a change of the local pose marks this transform's cache and those of everything below
// it stale, and the next query recomputes the stale part of the chain once.
class Transform {
 public:
  explicit Transform(Object& owner) : owner_(owner) {}

  Object& object() const { return owner_; }
  Transform* parent() const;

  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void SetLocalPosition(const Vec3& p);
  void SetLocalRotation(const Quat& q);
  void SetLocalScale(const Vec3& s);
  Vec3 localEulerAngles() const;
  void SetLocalEulerAngles(const Vec3& degrees);

  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  Vec3 eulerAngles() const;
  void SetEulerAngles(const Vec3& degrees);
  void SetPositionAndRotation(const Vec3& p, const Quat& q);

  Vec3 forward() const;
  Vec3 right() const;
  Vec3 up() const;

  void Translate(const Vec3& delta, Space space = Space::Self);
  void Rotate(const Vec3& axis, float degrees, Space space = Space::Self);
  void Rotate(const Vec3& eulerDegrees, Space space = Space::Self);
  void LookAt(const Vec3& worldPoint, const Vec3& worldUp = kUp);

  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;
  Vec3 TransformDirection(const Vec3& local) const;   // rotation only
  Vec3 InverseTransformDirection(const Vec3& world) const;
  Vec3 TransformVector(const Vec3& local) const;      // rotation and scale
  Mat4 localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const;

  // Bumped on every change of this transform's own local values; subsystems that mirror poses
  // (physics) compare it to notice a pose set from outside.
  // A parent's change moves no child's count.
  uint64_t changeCount() const { return changeCount_; }

  // Changes whenever the world values may have changed (this pose, an ancestor's, or the
  // parent itself), so that what is derived from them can be cached beside it.
  uint64_t worldStamp() const {
    Refresh();
    return worldStamp_;
  }

  // Internal: the object's parent changed.
  void ParentChanged() { Invalidate(); }

 private:
  void LocalChanged() {
    ++changeCount_;
    Invalidate();
  }
  void Invalidate();  // this transform's world cache and those below it
  void Refresh() const {
    if (stale_) Recompute();
  }
  void Recompute() const;  // the world cache, up the chain where stale

  Object& owner_;
  // World cache. A stale transform's descendants are stale too, so a fresh one can trust its
  // whole chain. Its flag and stamp come first: checking a fresh cache reads one cache line.
  mutable bool stale_ = true;
  mutable uint64_t worldStamp_ = 0;
  Vec3 localPosition_{0, 0, 0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1, 1, 1};
  uint64_t changeCount_ = 0;
  mutable Mat4 world_{1};
  mutable Quat worldRotation_{1, 0, 0, 0};
  mutable Vec3 worldScale_{1, 1, 1};
  // The inverse of world_, made when asked and kept while worldStamp_ is the one it was made at
  // (children posed in this frame ask once each).
  mutable uint64_t inverseStamp_ = 0;
  mutable Mat4 inverse_{1};
};

class Object : public Tracked {
 public:
  Object(Scene& scene, std::string name);
  ~Object() override;

  Scene& scene() const { return *scene_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  const std::string& name() const { return name_; }
  void SetName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string t) { tag_ = std::move(t); }
  bool CompareTag(const std::string& t) const { return tag_ == t; }
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_ && IsAlive(); }
  void SetActive(bool on);

  // Static objects never move after the scene loads ("static": true in a scene or template
  // file); their renderers may be batched at load. Children inherit nothing.
  bool isStatic() const { return static_; }
  void SetStatic(bool s) { static_ = s; }

  // Hierarchy. Children keep their order; re-parenting keeps the world pose unless told not to.
  Object* parent() const { return parent_; }
  const std::vector<Object*>& children() const { return children_; }
  size_t childCount() const { return children_.size(); }
  Object* Child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  void SetParent(Object* newParent, bool keepWorldPose = true);
  bool IsDescendantOf(const Object* ancestor) const;
  int SiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  void SetAsFirstSibling();
  // Child by relative path "a/b/c" (active or not).
  Object* FindChild(const std::string& relativePath) const;
  // Every descendant, depth-first, each child before its own children.
  std::vector<Object*> Descendants(bool includeInactive = true) const;
  // "Root/Child/This".
  std::string Path() const;

  // Components.
  template <class T, class... Args>
  T* AddComponent(Args&&... args);
  Component* AddComponentByName(const std::string& typeName);  // registered types only
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;  // self first
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;  // self first, then ancestors
  // The nearest ancestor carrying T, starting at the parent (this object is not searched).
  template <class T>
  T* FindAncestorWith() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Internal: used by Scene and Component.
  Component* AttachComponent(std::unique_ptr<Component> c);
  void DetachDeadComponents();
  // This object and its subtree are dead from now on: their components get OnDisable and
  // OnDestroy, every Ref to them reads missing; the memory goes at the frame's end.
  void MarkDead();
  uint64_t creationIndex() const { return creationIndex_; }
  bool persistent() const { return persistent_; }
  void SetPersistent(bool on) { persistent_ = on; }
  void MoveToScene(Scene& s) { scene_ = &s; }
  void RemoveChild(Object* child);

 private:
  friend class Scene;
  void RefreshActiveInHierarchy(bool parentActive);

  Transform transform_;  // first: per-frame pose checks read the object's first cache line
  Scene* scene_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool static_ = false;
  bool activeInHierarchy_ = true;
  bool persistent_ = false;
  Object* parent_ = nullptr;
  std::vector<Object*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  uint64_t creationIndex_ = 0;
};

}  // namespace engine

#include "engine/core/Component.h"

namespace engine {

template <class T, class... Args>
T* Object::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "AddComponent takes component types");
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  T* raw = c.get();
  raw->SetCallbacks(detail::CallbackBits<T>());
  AttachComponent(std::move(c));
  return raw;
}

template <class T>
T* Object::GetComponent() const {
  for (auto& c : components_)
    if (c->IsAlive())
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> Object::GetComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (c->IsAlive())
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* Object::GetComponentInChildren(bool includeInactive) const {
  if (includeInactive || activeInHierarchy())
    if (auto* t = GetComponent<T>()) return t;
  for (Object* o : Descendants(includeInactive))
    if (includeInactive || o->activeInHierarchy())
      if (auto* t = o->GetComponent<T>()) return t;
  return nullptr;
}

template <class T>
std::vector<T*> Object::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (includeInactive || activeInHierarchy())
    for (auto* t : GetComponents<T>()) out.push_back(t);
  for (Object* o : Descendants(includeInactive))
    if (includeInactive || o->activeInHierarchy())
      for (auto* t : o->GetComponents<T>()) out.push_back(t);
  return out;
}

template <class T>
T* Object::GetComponentInParent() const {
  if (auto* t = GetComponent<T>()) return t;
  return FindAncestorWith<T>();
}

template <class T>
T* Object::FindAncestorWith() const {
  for (Object* p = parent_; p; p = p->parent_)
    if (auto* t = p->GetComponent<T>()) return t;
  return nullptr;
}

}  // namespace engine
