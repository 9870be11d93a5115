#pragma once
// A tree of boxes for finding what lies in a view without looking at everything: each leaf holds
// one item's box, each inner node the box around its two children, kept balanced as leaves come
// and go. A leaf may be stored with a margin ("fat" box) so that an item moving a little stays
// where it is and only one leaving its fat box is taken out and put back.
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

enum class Overlap : uint8_t { Outside, Partial, Inside };

class BoxTree {
 public:
  static constexpr int kNone = -1;

  // Adds an item with its box grown by `margin` on every side; returns its leaf.
  int Insert(const Bounds& box, uintptr_t item, float margin = 0);
  void Remove(int leaf);
  // The item's box is now `box`: re-stored (with the margin) only when it left its fat box.
  // Returns the leaf, which stays the same.
  void Move(int leaf, const Bounds& box, float margin = 0);

  uintptr_t item(int leaf) const { return nodes_[size_t(leaf)].item; }
  const Bounds& storedBox(int leaf) const { return nodes_[size_t(leaf)].box; }
  size_t size() const { return leaves_; }
  int height() const { return root_ == kNone ? 0 : nodes_[size_t(root_)].height; }
  // Boxes re-stored by Move since the tree was made (a measure of churn for tests and benches).
  uint64_t reinserts() const { return reinserts_; }

  // Visits every item whose stored box `classify` does not call Outside. `classify(box)` is asked
  // of inner boxes too: below an Inside one nothing more is asked, and visit(item, inside) says
  // whether the item's stored box was known to lie wholly inside.
  template <class Classify, class Visit>
  void Query(Classify&& classify, Visit&& visit) const {
    if (root_ == kNone) return;
    stack_.clear();
    stack_.push_back({root_, false});
    while (!stack_.empty()) {
      auto [n, inside] = stack_.back();
      stack_.pop_back();
      const Node& node = nodes_[size_t(n)];
      if (!inside) {
        const Overlap o = classify(node.box);
        if (o == Overlap::Outside) continue;
        inside = o == Overlap::Inside;
      }
      if (node.left == kNone) {
        visit(node.item, inside);
      } else {
        stack_.push_back({node.right, inside});
        stack_.push_back({node.left, inside});
      }
    }
  }

  // Whether every inner box holds its children and heights agree (tests).
  bool Valid() const;

 private:
  struct Node {
    Bounds box;
    int parent = kNone;
    int left = kNone, right = kNone;  // kNone for a leaf
    int height = 0;                   // leaves 0; -1 on the free list
    uintptr_t item = 0;
  };
  struct Pending {
    int node;
    bool inside;
  };

  int Allocate();
  void Free(int n);
  void InsertLeaf(int leaf);
  void RemoveLeaf(int leaf);
  int Balance(int a);
  int RotateUp(int a, int c);
  void Refit(int from);
  bool ValidNode(int n) const;

  std::vector<Node> nodes_;
  int root_ = kNone;
  int free_ = kNone;
  size_t leaves_ = 0;
  uint64_t reinserts_ = 0;
  mutable std::vector<Pending> stack_;
};

}  // namespace engine
