/*
 * Keeps items in a binary tree of bounding boxes, where a leaf holds one item's box grown by a
 * margin and an inner node the union of its two children. InsertLeaf and RemoveLeaf change the
 * links, then Refit walks up to the root restoring boxes, heights and balance. Nodes live in one
 * vector and refer to each other by index, and freed slots form a list that Allocate draws from
 * first.
 */
#include "engine/render/BoxTree.h"

#include <algorithm>

namespace engine {

namespace {

Bounds Union(const Bounds& a, const Bounds& b) { return {glm::min(a.min, b.min), glm::max(a.max, b.max)}; }

// Surface area: the chance that a random view ray or box meets it, which is what a query pays.
float Area(const Bounds& b) {
  // An inverted box counts as having no extent instead of giving negative sides. A 1 by 2 by 3 box
  // gives 2 * (2 + 6 + 3) = 22.
  const Vec3 d = glm::max(b.max - b.min, Vec3(0));
  return 2 * (d.x * d.y + d.y * d.z + d.z * d.x);
}

bool Holds(const Bounds& outer, const Bounds& inner) {
  return glm::all(glm::lessThanEqual(outer.min, inner.min)) && glm::all(glm::greaterThanEqual(outer.max, inner.max));
}

Bounds Grown(const Bounds& b, float margin) { return {b.min - Vec3(margin), b.max + Vec3(margin)}; }

}  // namespace

int BoxTree::Allocate() {
  if (free_ != kNone) {
    int n = free_;
    // A free slot keeps the next free index in parent, so it must be read before the node is
    // reset.
    free_ = nodes_[size_t(n)].parent;
    nodes_[size_t(n)] = Node{};
    return n;
  }
  nodes_.emplace_back();
  return int(nodes_.size() - 1);
}

void BoxTree::Free(int n) {
  Node& node = nodes_[size_t(n)];
  node.parent = free_;
  // Marks the slot as free: leaves have height 0, so the count in Valid passes it over.
  node.height = -1;
  free_ = n;
}

// The returned index is the handle for Move and Remove; it stays the same across moves, since Move
// reuses the leaf's slot.
int BoxTree::Insert(const Bounds& box, uintptr_t item, float margin) {
  int leaf = Allocate();
  Node& n = nodes_[size_t(leaf)];
  n.box = Grown(box, margin);
  n.item = item;
  InsertLeaf(leaf);
  ++leaves_;
  return leaf;
}

void BoxTree::Remove(int leaf) {
  RemoveLeaf(leaf);
  Free(leaf);
  --leaves_;
}

void BoxTree::Move(int leaf, const Bounds& box, float margin) {
  // With a margin of 0.5, a box from 0 to 1 is stored as -0.5 to 1.5. Moving it to 0.4 to 1.4
  // costs nothing, while 0.6 to 1.6 reinserts the leaf.
  if (Holds(nodes_[size_t(leaf)].box, box)) return;
  RemoveLeaf(leaf);
  nodes_[size_t(leaf)].box = Grown(box, margin);
  InsertLeaf(leaf);
  ++reinserts_;
}

void BoxTree::InsertLeaf(int leaf) {
  if (root_ == kNone) {
    root_ = leaf;
    nodes_[size_t(leaf)].parent = kNone;
    return;
  }
  const Bounds box = nodes_[size_t(leaf)].box;
  // Walk down towards the sibling that grows the tree's total area least.
  int at = root_;
  while (nodes_[size_t(at)].left != kNone) {
    const Node& node = nodes_[size_t(at)];
    const float area = Area(node.box);
    const float combined = Area(Union(node.box, box));
    const float here = 2 * combined;             // a new parent of this node and the leaf
    const float inherited = 2 * (combined - area);  // what every deeper choice adds above
    auto descend = [&](int child) {
      const Node& c = nodes_[size_t(child)];
      const float grown = Area(Union(c.box, box));
      // Stopping at a leaf child needs a new parent with the full union's area; an inner child
      // only pays for its growth.
      return (c.left == kNone ? grown : grown - Area(c.box)) + inherited;
    };
    const float left = descend(node.left), right = descend(node.right);
    if (here < left && here < right) break;
    at = left < right ? node.left : node.right;
  }
  const int sibling = at;
  const int oldParent = nodes_[size_t(sibling)].parent;
  const int parent = Allocate();  // may move nodes_: indices only from here
  nodes_[size_t(parent)].parent = oldParent;
  nodes_[size_t(parent)].box = Union(box, nodes_[size_t(sibling)].box);
  nodes_[size_t(parent)].height = nodes_[size_t(sibling)].height + 1;
  nodes_[size_t(parent)].left = sibling;
  nodes_[size_t(parent)].right = leaf;
  if (oldParent == kNone) {
    root_ = parent;
  } else if (nodes_[size_t(oldParent)].left == sibling) {
    nodes_[size_t(oldParent)].left = parent;
  } else {
    nodes_[size_t(oldParent)].right = parent;
  }
  nodes_[size_t(sibling)].parent = parent;
  nodes_[size_t(leaf)].parent = parent;
  // The new parent already has its box and height, so the repair starts one level above it.
  Refit(oldParent);
}

void BoxTree::RemoveLeaf(int leaf) {
  // The last leaf has no parent to take out. Its own slot is not freed here, because Move puts it
  // straight back.
  if (leaf == root_) {
    root_ = kNone;
    return;
  }
  const int parent = nodes_[size_t(leaf)].parent;
  const int grand = nodes_[size_t(parent)].parent;
  // The parent would be left with one child, so the sibling moves up into its place and the
  // parent's slot is freed.
  const int sibling = nodes_[size_t(parent)].left == leaf ? nodes_[size_t(parent)].right : nodes_[size_t(parent)].left;
  nodes_[size_t(sibling)].parent = grand;
  if (grand == kNone) {
    root_ = sibling;
  } else {
    Node& g = nodes_[size_t(grand)];
    (g.left == parent ? g.left : g.right) = sibling;
  }
  Free(parent);
  Refit(grand);
}

void BoxTree::Refit(int from) {
  for (int i = from; i != kNone; i = nodes_[size_t(i)].parent) {
    // Balance may put another node on top, and the walk must go on from that one. Children are
    // already right at this point, as the walk goes upwards.
    i = Balance(i);
    Node& n = nodes_[size_t(i)];
    const Node& l = nodes_[size_t(n.left)];
    const Node& r = nodes_[size_t(n.right)];
    n.height = 1 + std::max(l.height, r.height);
    n.box = Union(l.box, r.box);
  }
}

// One rotation when a node's subtrees differ in height by more than one: the taller child
// takes the node's place. Returns the subtree's new top.
int BoxTree::Balance(int a) {
  const Node& A = nodes_[size_t(a)];
  // The height may be out of date here. A stored 1 meant two leaves, and one insertion cannot make
  // those differ by more than one.
  if (A.left == kNone || A.height < 2) return a;
  const int balance = nodes_[size_t(A.right)].height - nodes_[size_t(A.left)].height;
  if (balance > 1) return RotateUp(a, A.right);
  if (balance < -1) return RotateUp(a, A.left);
  return a;
}

// Child `c` of `a` takes a's place with a below it: a keeps its other child and takes the
// shorter of c's two, c keeps the taller.
int BoxTree::RotateUp(int a, int c) {
  // If the other child has height 1 and c's children have 2 and 1, a drops from height 4 to 2 and
  // c ends at 3.
  Node& A = nodes_[size_t(a)];
  Node& C = nodes_[size_t(c)];
  const int other = A.left == c ? A.right : A.left;
  const bool leftTaller = nodes_[size_t(C.left)].height > nodes_[size_t(C.right)].height;
  const int keep = leftTaller ? C.left : C.right, give = leftTaller ? C.right : C.left;
  // Both of c's old children were read above, as these links overwrite them.
  C.left = a;
  C.right = keep;
  C.parent = A.parent;
  A.parent = c;
  if (C.parent == kNone) {
    root_ = c;
  } else {
    Node& p = nodes_[size_t(C.parent)];
    (p.left == a ? p.left : p.right) = c;
  }
  (A.left == c ? A.left : A.right) = give;
  nodes_[size_t(give)].parent = a;
  // a comes first, since c's box and height are built from a's new ones.
  A.box = Union(nodes_[size_t(other)].box, nodes_[size_t(give)].box);
  C.box = Union(A.box, nodes_[size_t(keep)].box);
  A.height = 1 + std::max(nodes_[size_t(other)].height, nodes_[size_t(give)].height);
  C.height = 1 + std::max(A.height, nodes_[size_t(keep)].height);
  return c;
}

bool BoxTree::ValidNode(int n) const {
  const Node& node = nodes_[size_t(n)];
  if (node.left == kNone) return node.right == kNone && node.height == 0;
  const Node& l = nodes_[size_t(node.left)];
  const Node& r = nodes_[size_t(node.right)];
  if (l.parent != n || r.parent != n) return false;
  if (node.height != 1 + std::max(l.height, r.height)) return false;
  // Holding the children is enough; the box need not be their exact union.
  if (!Holds(node.box, l.box) || !Holds(node.box, r.box)) return false;
  return ValidNode(node.left) && ValidNode(node.right);
}

bool BoxTree::Valid() const {
  if (root_ == kNone) return leaves_ == 0;
  size_t counted = 0;
  for (const Node& n : nodes_)
    if (n.height == 0) ++counted;
  return nodes_[size_t(root_)].parent == kNone && counted == leaves_ && ValidNode(root_);
}

}  // namespace engine
