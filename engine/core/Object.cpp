/*
 * Keeps the pose, hierarchy and component life of scene objects. A new local value marks the world
 * cache stale from that transform down, and the next world query recomputes it after refreshing
 * the parent. World setters convert into the parent's space and end in the same local fields. On
 * the object side, a change of active flag or parent flows down through RefreshActiveInHierarchy,
 * which runs component callbacks only where the effective state flips, and not while the scene is
 * assembling when it flips to on. MarkDead runs the last callbacks and flags the subtree, but
 * frees nothing itself.
 */
#include "engine/core/Object.h"

#include <algorithm>
#include <glm/gtc/matrix_inverse.hpp>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/Scene.h"

namespace engine {

// ---- Transform -----------------------------------------------------------------------------

Transform* Transform::parent() const {
  Object* p = owner_.parent();
  return p ? &p->transform() : nullptr;
}

Transform::~Transform() {
  // The watcher holds raw pointers, so a watched transform has to leave its lists before the
  // memory goes.
  if (changes_) Unlist();
}

void Transform::Unlist() {
  // The entry is nulled, not erased, so the size and the other positions of taking_ stay put;
  // whoever reads that list has to skip nulls.
  std::replace(changes_->taking_.begin(), changes_->taking_.end(), this, static_cast<Transform*>(nullptr));
  if (!listed_) return;
  listed_ = false;
  std::erase(changes_->changed_, this);
}

// A transform has one watcher at a time. Repeated calls by the same one are counted, so two Watch
// calls need two Unwatch calls; a different one takes over with a count of 1, and Unwatch from the
// former then does nothing.
void Transform::Watch(TransformChanges& changes) {
  if (changes_ == &changes) {
    ++watches_;
    return;
  }
  if (changes_) Unlist();
  changes_ = &changes;
  watches_ = 1;
}

void Transform::Unwatch(TransformChanges& changes) {
  if (changes_ != &changes || watches_ == 0) return;
  if (--watches_ > 0) return;
  Unlist();
  changes_ = nullptr;
}

void Transform::SetLocalPosition(const Vec3& p) {
  localPosition_ = p;
  LocalChanged();
}
void Transform::SetLocalRotation(const Quat& q) {
  localRotation_ = glm::normalize(q);
  LocalChanged();
}
void Transform::SetLocalScale(const Vec3& s) {
  localScale_ = s;
  LocalChanged();
}
Vec3 Transform::localEulerAngles() const { return EulerFromQuat(localRotation_); }
void Transform::SetLocalEulerAngles(const Vec3& d) { SetLocalRotation(QuatFromEuler(d)); }

void Transform::Invalidate() {
  if (stale_) return;  // everything below is stale already
  stale_ = true;
  for (Object* c : owner_.children()) c->transform().Invalidate();
}

namespace {
// Counting is process-wide and starts at 1, so a stamp is not reused by another transform or after
// re-parenting, and 0 can mean "never computed".
uint64_t g_worldStamps = 0;  // every recomputed world cache gets a fresh number
}

void Transform::Recompute() const {
  // Translation * rotation * scale, written out: the same values as the three matrices multiplied.
  Mat4 local = glm::mat4_cast(localRotation_);
  // Scaling the columns of the rotation matrix equals rotation * scale; the columns' w is 0, so it
  // stays 0.
  local[0] *= localScale_.x;
  local[1] *= localScale_.y;
  local[2] *= localScale_.z;
  local[3] = Vec4(localPosition_, 1);
  if (const Transform* p = parent()) {
    // Parent first: a fresh transform must have only fresh ancestors, or the early return in
    // Invalidate would leave stale caches below it unmarked.
    p->Refresh();
    world_ = p->world_ * local;
    worldRotation_ = p->worldRotation_ * localRotation_;
    // Scale multiplies per axis and ignores the rotation between parent and child. With an uneven
    // parent scale over a rotated child, world_ contains shear that worldRotation_ and worldScale_
    // cannot express.
    worldScale_ = p->worldScale_ * localScale_;
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  }
  worldStamp_ = ++g_worldStamps;
  stale_ = false;
}

Mat4 Transform::localToWorldMatrix() const {
  Refresh();
  return world_;
}
// World matrices are affine (translation, rotation, scale down the chain): the inverse of the
// 3x3 part and the translation is all of it.
Mat4 Transform::worldToLocalMatrix() const {
  Refresh();
  // Refresh has to come first, since it is what moves worldStamp_; comparing before it could
  // return the inverse of an old pose.
  if (inverseStamp_ != worldStamp_) {
    inverse_ = glm::affineInverse(world_);
    inverseStamp_ = worldStamp_;
  }
  return inverse_;
}

Vec3 Transform::position() const {
  Refresh();
  return Vec3(world_[3]);
}
Quat Transform::rotation() const {
  Refresh();
  return worldRotation_;
}
Vec3 Transform::lossyScale() const {
  Refresh();
  return worldScale_;
}
void Transform::SetPosition(const Vec3& p) {
  // World to parent space: under an unrotated parent at x = 10 with scale 2, a world x of 14 is
  // stored as local x = 2.
  if (Transform* par = parent())
    SetLocalPosition(par->InverseTransformPoint(p));
  else
    SetLocalPosition(p);
}
void Transform::SetRotation(const Quat& q) {
  // World rotation is parent * local, so the local one is inverse(parent) * q, in that order.
  if (Transform* par = parent())
    SetLocalRotation(glm::inverse(par->rotation()) * q);
  else
    SetLocalRotation(q);
}
Vec3 Transform::eulerAngles() const { return EulerFromQuat(rotation()); }
void Transform::SetEulerAngles(const Vec3& d) { SetRotation(QuatFromEuler(d)); }
void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  // One look at the parent and one change, where SetPosition then SetRotation would make two.
  if (Transform* par = parent()) {
    localPosition_ = par->InverseTransformPoint(p);
    localRotation_ = glm::normalize(glm::conjugate(par->rotation()) * q);  // unit: the conjugate is the inverse
  } else {
    localPosition_ = p;
    localRotation_ = glm::normalize(q);
  }
  LocalChanged();
}

Vec3 Transform::forward() const { return rotation() * kForward; }
Vec3 Transform::right() const { return rotation() * kRight; }
Vec3 Transform::up() const { return rotation() * kUp; }

void Transform::Translate(const Vec3& d, Space space) {
  // The delta is turned by the world rotation but not scaled, so its length is in world units even
  // under a scaled parent.
  if (space == Space::Self)
    SetPosition(position() + rotation() * d);
  else
    SetPosition(position() + d);
}
void Transform::Rotate(const Vec3& axis, float degrees, Space space) {
  Quat r = AngleAxis(degrees, axis);
  // Multiplying on the right turns about the object's own axes; on the left, as in the other
  // branch, about the world's.
  if (space == Space::Self)
    SetLocalRotation(localRotation_ * r);
  else
    SetRotation(r * rotation());
}
void Transform::Rotate(const Vec3& e, Space space) {
  Quat r = QuatFromEuler(e);
  if (space == Space::Self)
    SetLocalRotation(localRotation_ * r);
  else
    SetRotation(r * rotation());
}
void Transform::LookAt(const Vec3& target, const Vec3& worldUp) {
  Vec3 dir = target - position();
  // A target at the object's own position gives no direction and normalize would divide by zero,
  // so the rotation is left alone.
  if (glm::length(dir) < 1e-6f) return;
  dir = glm::normalize(dir);
  Vec3 up = worldUp;
  // Within about 0.8 degrees of parallel, the cross product below nearly vanishes. Looking
  // straight up with worldUp = kUp gives a dot of 1 and |dir.y| of 1, so kForward stands in; a
  // near-horizontal dir takes kUp.
  if (std::abs(glm::dot(dir, glm::normalize(up))) > 0.9999f) up = std::abs(dir.y) < 0.9f ? kUp : kForward;
  // Left-handed look rotation: +z towards the target.
  Vec3 right = glm::normalize(glm::cross(up, dir));
  Vec3 realUp = glm::cross(dir, right);
  glm::mat3 m(right, realUp, dir);
  SetRotation(glm::quat_cast(m));
}

// The w of 1 lets the translation apply; TransformVector passes 0 to drop it.
Vec3 Transform::TransformPoint(const Vec3& l) const { return Vec3(localToWorldMatrix() * Vec4(l, 1)); }
Vec3 Transform::InverseTransformPoint(const Vec3& w) const { return Vec3(worldToLocalMatrix() * Vec4(w, 1)); }
Vec3 Transform::TransformDirection(const Vec3& l) const { return rotation() * l; }
Vec3 Transform::InverseTransformDirection(const Vec3& w) const { return glm::inverse(rotation()) * w; }
Vec3 Transform::TransformVector(const Vec3& l) const { return Vec3(localToWorldMatrix() * Vec4(l, 0)); }

// ---- Object --------------------------------------------------------------------------------

Object::Object(Scene& scene, std::string name) : transform_(*this), scene_(&scene), name_(std::move(name)) {}

Object::~Object() = default;

void Object::SetActive(bool on) {
  if (activeSelf_ == on || !IsAlive()) return;
  activeSelf_ = on;
  RefreshActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void Object::RefreshActiveInHierarchy(bool parentActive) {
  bool now = parentActive && activeSelf_;
  bool was = activeInHierarchy_;
  activeInHierarchy_ = now;
  if (now != was) {
    // The scene and each component's callable state are brought up to date before any callback
    // below runs.
    scene_->NoteHierarchyChange();
    for (auto& c : components_) c->RefreshCallable();
  }
  if (now && !was && !scene_->assembling()) {
    // Indexed, with the size read anew each round, because a callback may add components here and
    // reallocate the vector.
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (!c->IsAlive()) continue;
      if (!c->awoken()) c->RunAwake();
      // Awake may have disabled the component or deactivated the object, so both are checked
      // again. A disabled component is still awoken.
      if (c->enabled() && activeInHierarchy_) c->RunEnable();
    }
  } else if (!now && was) {
    for (auto& c : components_)
      if (c->IsAlive()) c->RunDisable();
  }
  // Children are visited even when this object's state did not change; those whose own state holds
  // get no callbacks.
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->RefreshActiveInHierarchy(activeInHierarchy_);
}

void Object::SetParent(Object* newParent, bool keepWorldPose) {
  if (newParent == parent_) return;
  // A cycle would make the walks up parent_, such as Path and IsDescendantOf, run forever.
  if (newParent && (newParent == this || newParent->IsDescendantOf(this))) {
    Log::Error("SetParent: cannot make '" + name_ + "' a child of its own descendant");
    return;
  }
  // The world pose must be read before parent_ changes, since a stale cache would be recomputed
  // under the new parent.
  Vec3 wp = transform_.position();
  Quat wr = transform_.rotation();
  Vec3 ws = transform_.lossyScale();
  if (parent_) parent_->RemoveChild(this);
  parent_ = newParent;
  if (newParent) newParent->children_.push_back(this);
  scene_->NoteHierarchyChange();
  transform_.ParentChanged();
  if (keepWorldPose) {
    transform_.SetPosition(wp);
    transform_.SetRotation(wr);
    Vec3 ps = newParent ? newParent->transform_.lossyScale() : Vec3(1);
    // World scale 6 under a parent scale of 2 becomes local 3. An axis where the parent's scale is
    // 0 keeps the world value instead of dividing by zero.
    transform_.SetLocalScale({ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z});
  }
  RefreshActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

// Leaves the child's own parent_ as it was; SetParent overwrites it right after.
void Object::RemoveChild(Object* child) {
  std::erase(children_, child);
  scene_->NoteHierarchyChange();
}

bool Object::IsDescendantOf(const Object* ancestor) const {
  for (Object* p = parent_; p; p = p->parent_)
    if (p == ancestor) return true;
  return false;
}

int Object::SiblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return int(std::find(s.begin(), s.end(), this) - s.begin());
}
void Object::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  std::erase(s, this);
  // Clamped after the erase, so with three siblings the highest index is 2. SetAsLastSibling
  // relies on this for its huge index.
  index = std::clamp(index, 0, int(s.size()));
  s.insert(s.begin() + index, this);
  scene_->NoteHierarchyChange();
}
void Object::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Object::SetAsFirstSibling() { SetSiblingIndex(0); }

// Each part takes the first live child of that name, with no backtracking: if the first "a" has no
// "b", "a/b" is missing even when a second "a" has one. An empty part, as after a trailing slash,
// looks for a child with an empty name.
Object* Object::FindChild(const std::string& path) const {
  const Object* cur = this;
  size_t start = 0;
  while (cur && start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const Object* next = nullptr;
    for (Object* c : cur->children_)
      if (c->IsAlive() && c->name_ == part) {
        next = c;
        break;
      }
    cur = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<Object*>(cur);
}

static void CollectDescendants(const Object* o, bool includeInactive, std::vector<Object*>& out) {
  for (Object* c : o->children()) {
    // Skipping a child skips its whole subtree.
    if (!c->IsAlive() || (!includeInactive && !c->activeInHierarchy())) continue;
    out.push_back(c);
    CollectDescendants(c, includeInactive, out);
  }
}

std::vector<Object*> Object::Descendants(bool includeInactive) const {
  std::vector<Object*> out;
  CollectDescendants(this, includeInactive, out);
  return out;
}

std::string Object::Path() const { return parent_ ? parent_->Path() + "/" + name_ : name_; }

Component* Object::AttachComponent(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->AttachTo(*this);
  // Looked up by dynamic type, and before the callbacks line, which reads the result; an
  // unregistered type leaves it null.
  if (!raw->typeInfo()) raw->SetTypeInfo(ComponentRegistry::Find(std::type_index(typeid(*raw))));
  // Made by name (or of a registered type): the registry knows its callbacks; otherwise all.
  if (raw->callbacks() == 0xff) raw->SetCallbacks(raw->typeInfo() ? raw->typeInfo()->callbacks : uint8_t(kCallsAll));
  components_.push_back(std::move(c));
  scene_->RegisterComponent(raw);
  scene_->NoteHierarchyChange();
  if (!IsAlive()) {
    // Added to an object that is already dead: dead too, so it is freed with the object.
    raw->MarkDead();
    scene_->NotePendingDestruction();
    return raw;
  }
  // Objects under assembly are awoken by their builder once every field is set.
  if (activeInHierarchy() && !scene_->assembling()) {
    raw->RunAwake();
    // Awake may have killed or disabled the component, or deactivated the object.
    if (raw->IsAlive() && raw->enabled() && activeInHierarchy()) raw->RunEnable();
  }
  return raw;
}

Component* Object::AddComponentByName(const std::string& typeName) {
  const TypeInfo* t = ComponentRegistry::Find(typeName);
  if (!t || !t->create) return nullptr;
  auto c = t->create();
  c->SetTypeInfo(t);
  return AttachComponent(std::move(c));
}

// Frees the dead components, so it must not run while something walks components_ or still holds
// raw pointers to them.
void Object::DetachDeadComponents() {
  std::erase_if(components_, [](const std::unique_ptr<Component>& c) { return !c->IsAlive(); });
}

void Object::MarkDead() {
  if (!IsAlive()) return;
  // Children die first, so their callbacks still see a live parent; this object is likewise
  // flagged dead only after its own components' callbacks.
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->MarkDead();
  for (auto& c : components_)
    if (c->IsAlive()) {
      c->RunDisable();
      c->RunDestroy();
      c->MarkDead();
    }
  activeInHierarchy_ = false;
  Tracked::MarkDead();
  scene_->NotePendingDestruction();
  scene_->NoteHierarchyChange();
}

}  // namespace engine
