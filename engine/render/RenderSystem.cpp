/*
 * Keeps a scene's mesh renderers indexed for view queries, steps its animators and tracks which
 * renderers the main camera sees. A tracked renderer waits in pending_ until Sync places it:
 * static ones join a grid chunk, others get their own leaf in the moving tree. Each renderer's
 * index_ records its list and position, so removal is a swap with the last entry and every move
 * must update place. Changes to static members mark their chunk dirty, and Sync measures it again
 * before queries rely on its box.
 */
#include "engine/render/RenderSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

namespace engine {

namespace {

Bounds Union(const Bounds& a, const Bounds& b) { return {glm::min(a.min, b.min), glm::max(a.max, b.max)}; }

// A moving renderer is stored with this much room around its bounds, so that a car re-stores
// its leaf every few frames rather than every frame.
float MarginFor(const Bounds& b) {
  const Vec3 s = b.size();
  return std::max(1.0f, 0.5f * std::max({s.x, s.y, s.z}));
}

// x fills the high half and z the low half. Going through uint32_t stops a negative z from
// spreading sign bits into x: (1, -1) gives 0x1FFFFFFFF.
int64_t CellKey(int x, int z) { return (int64_t(x) << 32) ^ int64_t(uint32_t(z)); }

// Measures to the nearest point of the box, so an eye inside it gets 0.
float DistanceTo(const Bounds& b, const Vec3& eye) { return glm::length(glm::clamp(eye, b.min, b.max) - eye); }

// The engine's one render quality.
struct QualitySetting {
  RenderQuality value;
};

}  // namespace

void RenderSystem::SetCurrentQuality(const RenderQuality& q) {
  RenderQuality v = q;
  // NaN falls to the default through the comparisons failing.
  v.resolutionScale = q.resolutionScale >= 0.5f ? std::min(q.resolutionScale, 1.0f) : q.resolutionScale < 0.5f ? 0.5f : 1.0f;
  v.drawDistance = q.drawDistance >= 0.3f ? std::min(q.drawDistance, 1.5f) : q.drawDistance < 0.3f ? 0.3f : 1.0f;
  v.msaaSamples = std::clamp(q.msaaSamples, 0, 16);
  // Without a running engine there is nowhere to keep the value, so the call has no effect.
  if (Engine* e = Engine::TryGet()) e->Service<QualitySetting>().value = v;
}

const RenderQuality& RenderSystem::CurrentQuality() {
  static const RenderQuality kDefaults;  // constant: no state of a run lives here
  if (Engine* e = Engine::TryGet()) return e->Service<QualitySetting>().value;
  return kDefaults;
}

void RenderSystem::SetQuality(const RenderQuality& q) { SetCurrentQuality(q); }
const RenderQuality& RenderSystem::quality() const { return CurrentQuality(); }

// Rebuilt on demand when version_ has moved on. Joining, leaving and Restyle all raise version_,
// so several changes between two calls cost one rebuild.
const std::vector<StaticBatch>& StaticChunk::Batches() const {
  if (batchedVersion_ != version_) {
    batches_ = BuildStaticBatches(members);
    batchedVersion_ = version_;
  }
  return batches_;
}

const std::vector<Mat4>& StaticChunk::Occluders() const {
  if (occludersVersion_ != version_) {
    occluders_.clear();
    for (MeshRenderer* r : members) {
      if (!r->isActiveAndEnabled()) continue;
      const Mesh* mesh = r->meshPointer();
      if (!mesh || !mesh->solidBox) continue;
      const auto mat = r->DrawMaterial(0);
      // A see-through box must not hide what is behind it. With no material in slot 0 the box
      // still counts as solid.
      if (mat && mat->color().a < 0.999f) continue;
      const Mat4 model = r->transform().localToWorldMatrix();
      // The lengths of the first three columns are the unit box's world edge lengths, so its
      // thinnest side decides: a wide but thin slab is left out.
      if (std::min({glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))}) < kOccluderSize)
        continue;
      occluders_.push_back(model);
    }
    occludersVersion_ = version_;
  }
  return occluders_;
}

RenderSystem::RenderSystem(Scene& scene)
    : scene_(scene),
      animators_(scene.ComponentsOfKind<Animator>()),
      renderers_(scene.ComponentsOfKind<MeshRenderer>()) {
  // Objects that survive a scene change arrive with their renderers already awake.
  if (Engine::TryGet())
    SceneManager::sceneLoaded().Subscribe(life_, [this](Scene& s) {
      if (&s == &scene_) Adopt();
    });
  Adopt();
}

// Renderers may outlive the system, so each index_ is reset; otherwise their OnDestroy or Restyle
// would call through a dangling pointer.
RenderSystem::~RenderSystem() {
  auto forget = [](MeshRenderer* r) {
    if (r) r->index_ = {};
  };
  for (MeshRenderer* r : pending_) forget(r);
  for (const Moving& m : moving_) forget(m.renderer);
  for (StaticChunk& c : chunks_)
    for (MeshRenderer* r : c.members) forget(r);
}

// Only renderers already awake are taken, as the rest register in OnAwake. Those already tracked
// here are skipped, so running it again is harmless.
void RenderSystem::Adopt() {
  for (Component* c : renderers_) {
    auto* r = static_cast<MeshRenderer*>(c);
    if (r->IsAlive() && r->awoken() && r->index_.system != this) Track(r);
  }
}

// A renderer belongs to one system at a time, so it leaves the old one first. It is not classified
// until Sync, and is in no query before then.
void RenderSystem::Track(MeshRenderer* r) {
  if (r->index_.system == this) return;
  if (r->index_.system) r->index_.system->Untrack(r);
  r->index_ = {};
  r->index_.system = this;
  r->index_.kind = kPending;
  r->index_.place = int(pending_.size());
  pending_.push_back(r);
}

void RenderSystem::Untrack(MeshRenderer* r) {
  if (r->index_.system != this) return;
  // Out of a list whose members know their places: the last one takes r's place.
  auto takeOut = [](std::vector<MeshRenderer*>& list, MeshRenderer* r) {
    // If r is itself the last entry, it is written over itself and then popped, so no special case
    // is needed.
    const int place = r->index_.place;
    MeshRenderer* last = list.back();
    list[size_t(place)] = last;
    last->index_.place = place;
    list.pop_back();
  };
  switch (r->index_.kind) {
    case kPending: takeOut(pending_, r); break;
    case kMoving: {
      if (r->index_.leaf != BoxTree::kNone) movingTree_.Remove(r->index_.leaf);
      const int place = r->index_.place;
      moving_[size_t(place)] = moving_.back();
      moving_[size_t(place)].renderer->index_.place = place;
      moving_.pop_back();
      break;
    }
    case kStatic: LeaveChunk(r); break;
    default: break;
  }
  // The slot is nulled rather than erased, so the other renderers' visibleSlot values stay right;
  // UpdateVisibility skips nulls. The comparison guards against a slot number that no longer
  // refers to r.
  if (r->index_.visibleSlot >= 0 && size_t(r->index_.visibleSlot) < visible_.size() &&
      visible_[size_t(r->index_.visibleSlot)] == r)
    visible_[size_t(r->index_.visibleSlot)] = nullptr;
  r->index_ = {};
}

void RenderSystem::Restyle(MeshRenderer* r) {
  if (r->index_.system != this) return;
  if (r->index_.kind == kMoving) moving_[size_t(r->index_.place)].stamp = 0;  // a new mesh: fit its leaf again
  if (r->index_.kind != kStatic) return;
  StaticChunk& c = chunks_[size_t(r->index_.chunk)];
  // Refreshed at once because SeesQuiet and the visibility pass read memberBounds directly. The
  // chunk's overall box waits for Sync.
  c.memberBounds[size_t(r->index_.place)] = r->bounds();
  ++c.version_;
  if (!c.dirty_) {
    c.dirty_ = true;
    dirtyChunks_.push_back(r->index_.chunk);
  }
}

void RenderSystem::Place(MeshRenderer* r) {
  if (r->object().isStatic()) {
    JoinChunk(r);
  } else {
    r->index_.kind = kMoving;
    r->index_.place = int(moving_.size());
    // The current stamp is stored and the leaf fitted straight away, so the loop in Sync does not
    // fit it a second time.
    moving_.push_back({r, &r->transform(), r->transform().worldStamp()});
    SyncMoving(r);
  }
}

void RenderSystem::JoinChunk(MeshRenderer* r) {
  const Bounds b = r->bounds();
  const Vec3 c = b.center();
  // The centre alone picks the cell, so a mesh may reach past its chunk's square. Rounding down
  // puts centres just below zero in cell -1 instead of sharing cell 0.
  const int x = int(std::floor(c.x / StaticChunk::kSize)), z = int(std::floor(c.z / StaticChunk::kSize));
  // The size before the append is the index the new chunk will get. If the cell is already known,
  // try_emplace keeps its old index.
  auto [it, fresh] = chunkAt_.try_emplace(CellKey(x, z), int(chunks_.size()));
  if (fresh) {
    chunks_.emplace_back();
    chunks_.back().x = x;
    chunks_.back().z = z;
  }
  StaticChunk& chunk = chunks_[size_t(it->second)];
  r->index_.kind = kStatic;
  r->index_.chunk = it->second;
  r->index_.place = int(chunk.members.size());
  chunk.members.push_back(r);
  chunk.memberBounds.push_back(b);
  // Notes whether another component on the object listens for OnBecameVisible. The answer is
  // stored per member so that LeaveChunk subtracts exactly what was added here.
  bool heard = false;
  for (const auto& other : r->object().components())
    heard = heard || (other.get() != r && (other->callbacks() & kCallsBecameVisible));
  chunk.memberHeard_.push_back(uint8_t(heard));
  chunk.heard_ += heard ? 1 : 0;
  ++chunk.version_;
  ++staticCount_;
  if (!chunk.dirty_) {
    chunk.dirty_ = true;
    dirtyChunks_.push_back(it->second);
  }
}

void RenderSystem::LeaveChunk(MeshRenderer* r) {
  StaticChunk& c = chunks_[size_t(r->index_.chunk)];
  const size_t place = size_t(r->index_.place);
  // Must come before the swap below, which overwrites r's flag with the last member's.
  c.heard_ -= c.memberHeard_[place];
  c.members[place] = c.members.back();
  c.memberBounds[place] = c.memberBounds.back();
  c.memberHeard_[place] = c.memberHeard_.back();
  c.members[place]->index_.place = int(place);
  c.members.pop_back();
  c.memberBounds.pop_back();
  c.memberHeard_.pop_back();
  ++c.version_;
  --staticCount_;
  if (!c.dirty_) {
    c.dirty_ = true;
    dirtyChunks_.push_back(r->index_.chunk);
  }
}

// Brings the chunk's box and tree leaf in line with its members. An emptied chunk loses its leaf
// but keeps its place in chunks_, since chunkAt_ and other members' index_.chunk hold plain
// indices.
void RenderSystem::MeasureChunk(StaticChunk& c) {
  c.dirty_ = false;
  if (c.members.empty()) {
    if (c.leaf_ != BoxTree::kNone) chunkTree_.Remove(c.leaf_);
    c.leaf_ = BoxTree::kNone;
    return;
  }
  Bounds b = c.memberBounds.front();
  for (const Bounds& m : c.memberBounds) b = Union(b, m);
  c.bounds = b;
  // The leaf stores the chunk's index, not its address, because chunks_ can reallocate as it
  // grows. c must therefore be an element of chunks_.
  const uintptr_t item = uintptr_t(&c - chunks_.data());
  if (c.leaf_ != BoxTree::kNone) chunkTree_.Remove(c.leaf_);  // a chunk may shrink as well as grow
  c.leaf_ = chunkTree_.Insert(b, item);
}

// A renderer without a mesh has no leaf and so cannot be found, but it stays in moving_ and gets a
// leaf again once a mesh is set.
void RenderSystem::SyncMoving(MeshRenderer* r) {
  const Mesh* m = r->meshPointer();
  int& leaf = r->index_.leaf;
  if (!m) {
    if (leaf != BoxTree::kNone) movingTree_.Remove(leaf);
    leaf = BoxTree::kNone;
    return;
  }
  const Bounds b = r->BoundsOf(*m);  // kept by the renderer while its pose and mesh stay
  if (leaf == BoxTree::kNone)
    leaf = movingTree_.Insert(b, uintptr_t(r), MarginFor(b));
  else
    movingTree_.Move(leaf, b, MarginFor(b));
}

// Pending renderers are placed first because joining a chunk marks it dirty, and the last loop
// must then measure it. Moving renderers whose stamp is unchanged cost just a comparison.
void RenderSystem::Sync() {
  // Placing a renderer calls no game code, so the list holds still while it is walked.
  for (MeshRenderer* r : pending_) Place(r);
  pending_.clear();
  for (Moving& m : moving_)
    if (const uint64_t stamp = m.transform->worldStamp(); stamp != m.stamp) {
      m.stamp = stamp;
      SyncMoving(m.renderer);
    }
  for (int i : dirtyChunks_) MeasureChunk(chunks_[size_t(i)]);
  dirtyChunks_.clear();
}

// Returns moving renderers one by one but static ones as whole chunks, leaving the caller to test
// members. Sync must have run for the trees to be current. The chunk pointers refer into chunks_,
// so they last only until a chunk is added.
void RenderSystem::Query(const ViewVolume& view, std::vector<MeshRenderer*>& renderers,
                         std::vector<ChunkInView>& chunks) const {
  renderers.clear();
  chunks.clear();
  auto classify = [&](const Bounds& b) { return view.Classify(b); };
  movingTree_.Query(classify, [&](uintptr_t item, bool inside) {
    auto* r = reinterpret_cast<MeshRenderer*>(item);
    if (!r->isActiveAndEnabled()) return;
    const Mesh* m = r->meshPointer();
    if (!m) return;
    // The leaf's box holds the bounds with room to spare: a leaf wholly in view needs no more test.
    if (!inside || r->cullDistance > 0)
      if (!view.Sees(r->BoundsOf(*m), r->cullDistance)) return;
    renderers.push_back(r);
  });
  chunkTree_.Query(classify, [&](uintptr_t item, bool inside) {
    const StaticChunk& c = chunks_[item];
    chunks.push_back({&c, inside, DistanceTo(c.bounds, view.eye)});
  });
}

size_t RenderSystem::chunkCount() const {
  size_t n = 0;
  for (const StaticChunk& c : chunks_)
    if (!c.empty()) ++n;
  return n;
}

// Answers for a single static renderer using its stored bounds and the camera as it is now, not as
// it was at the last visibility check.
bool RenderSystem::SeesQuiet(const MeshRenderer& r) const {
  const StaticChunk* c = ChunkOf(r);
  Camera* cam = Camera::main();
  if (!c || !cam || !r.isActiveAndEnabled() || !r.meshPointer()) return false;
  return ViewVolume::Of(*cam, CurrentQuality().drawDistance).Sees(c->memberBounds[size_t(r.index_.place)], r.cullDistance);
}

const StaticChunk* RenderSystem::ChunkOf(const MeshRenderer& r) const {
  if (r.index_.system != this || r.index_.kind != kStatic) return nullptr;
  return &chunks_[size_t(r.index_.chunk)];
}

// Animators step before visibility is worked out, so objects they move are tested at their new
// positions.
void RenderSystem::LateFrame() {
  // Animation events run game code, which may add animators: walk a copy.
  scratch_.assign(animators_.begin(), animators_.end());
  const float dt = Time::deltaTime();
  for (Component* c : scratch_)
    if (c->isActiveAndEnabled()) {
      auto* a = static_cast<Animator*>(c);
      Engine::Guard("animator", a, [&] { a->Step(dt); });
    }
  UpdateVisibility();
}

void RenderSystem::UpdateVisibility() {
  Sync();
  // A new number for each pass lets seenAt tell this pass's finds from older ones without clearing
  // a flag on every renderer.
  ++check_;
  found_.clear();
  // With no main camera found_ stays empty, so the renderers listed in visible_ are all marked
  // unseen below.
  if (Camera* cam = Camera::main()) {
    const ViewVolume view = ViewVolume::Of(*cam, CurrentQuality().drawDistance);
    Query(view, found_, chunksInView_);
    for (const ChunkInView& in : chunksInView_) {
      const StaticChunk& c = *in.chunk;
      if (c.heard_ == 0) continue;  // nobody to tell: isVisible() asks SeesQuiet
      for (size_t i = 0; i < c.members.size(); ++i) {
        MeshRenderer* r = c.members[i];
        if (!r->isActiveAndEnabled() || !r->meshPointer()) continue;
        // A chunk wholly in view spares its members the test, unless a member has its own distance
        // limit.
        if (!in.inside || r->cullDistance > 0)
          if (!view.Sees(c.memberBounds[i], r->cullDistance)) continue;
        found_.push_back(r);
      }
    }
  }
  // Callbacks are collected now and run last, since game code may destroy or add renderers while
  // these lists are being walked.
  std::vector<Ref<Component>> notify;
  for (size_t i = 0; i < found_.size(); ++i) {
    MeshRenderer* r = found_[i];
    if (!r->isVisible()) {
      r->SetVisible(true);
      for (const auto& other : r->object().components())
        if (other->IsAlive()) notify.emplace_back(other.get());
    }
    r->index_.seenAt = check_;
    r->index_.visibleSlot = int(i);  // its place in visible_ once the lists swap below
  }
  // visible_ still holds the previous pass here. Whoever was in it without this pass's number has
  // left the view.
  for (MeshRenderer* r : visible_)
    if (r && r->index_.seenAt != check_) r->SetVisible(false);
  visible_.swap(found_);
  // Each component is looked up and checked again, because an earlier callback may have destroyed
  // or disabled it.
  for (auto& ref : notify)
    if (Component* c = ref.Get(); c && c->isActiveAndEnabled())
      Engine::Guard("OnBecameVisible", c, [c] { c->OnBecameVisible(); });
}

}  // namespace engine
