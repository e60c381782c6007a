// A sequence of rows kept as a balanced tree (a treap ordered by position),
// so that a table of tens of thousands of rows inserts, removes and finds a
// row by index or by pixel offset in O(log n), and a node finds its own
// index in O(log n) by walking up. Each row carries a value and a weight
// (its height); subtrees keep their row count and weight sum.
//
// Node pointers stay valid while their row lives, so callers may keep them
// as handles (an outline item keeps the node of its row).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

template <class T>
class LTableRowTree {
 public:
  struct Node {
    T value{};
    int64_t weight = 0;
    int64_t sum = 0;
    uint32_t count = 1;
    uint32_t priority = 0;
    Node* left = nullptr;
    Node* right = nullptr;
    Node* parent = nullptr;
  };

  LTableRowTree() = default;
  ~LTableRowTree() { Destroy(fRoot); }
  LTableRowTree(const LTableRowTree&) = delete;
  LTableRowTree& operator=(const LTableRowTree&) = delete;

  uint32_t Size() const { return fRoot ? fRoot->count : 0; }
  int64_t TotalWeight() const { return fRoot ? fRoot->sum : 0; }

  // Inserts `count` rows before `index` (0-based; Size() appends); answers
  // the first new node.
  Node* Insert(uint32_t index, uint32_t count, const T& value, int64_t weight) {
    if (count == 0) return nullptr;
    if (index > Size()) index = Size();
    Node* first = nullptr;
    for (uint32_t i = 0; i < count; i++) {
      Node* n = new Node;
      n->value = value;
      n->weight = weight;
      n->sum = weight;
      n->priority = NextPriority();
      if (!first) first = n;
      auto [left, right] = Split(fRoot, index + i);
      fRoot = Merge(Merge(left, n), right);
      fRoot->parent = nullptr;
    }
    return first;
  }

  // Removes `count` rows from `index` (cut at the end).
  void Erase(uint32_t index, uint32_t count) {
    if (index >= Size() || count == 0) return;
    auto [left, rest] = Split(fRoot, index);
    auto [middle, right] = Split(rest, count);
    Destroy(middle);
    fRoot = Merge(left, right);
    if (fRoot) fRoot->parent = nullptr;
  }

  void Clear() {
    Destroy(fRoot);
    fRoot = nullptr;
  }

  // The node at `index`, null past the end.
  Node* At(uint32_t index) const {
    Node* n = fRoot;
    while (n) {
      const uint32_t leftCount = Count(n->left);
      if (index < leftCount) {
        n = n->left;
      } else if (index == leftCount) {
        return n;
      } else {
        index -= leftCount + 1;
        n = n->right;
      }
    }
    return nullptr;
  }

  // The index of a node of this tree.
  static uint32_t IndexOf(const Node* node) {
    uint32_t index = Count(node->left);
    for (const Node* n = node; n->parent; n = n->parent)
      if (n->parent->right == n) index += Count(n->parent->left) + 1;
    return index;
  }

  // The weight of the rows before `index`.
  int64_t WeightBefore(uint32_t index) const {
    int64_t total = 0;
    Node* n = fRoot;
    while (n) {
      const uint32_t leftCount = Count(n->left);
      if (index <= leftCount) {
        n = n->left;
      } else {
        total += Sum(n->left) + n->weight;
        index -= leftCount + 1;
        n = n->right;
      }
    }
    return total;
  }

  // The index of the row whose span [before, before + weight) holds
  // `offset`; Size() when the offset lies at or past the end, and rows of
  // weight 0 are never answered.
  uint32_t IndexAtWeight(int64_t offset) const {
    if (offset < 0) return Size();
    uint32_t index = 0;
    Node* n = fRoot;
    while (n) {
      const int64_t leftSum = Sum(n->left);
      if (offset < leftSum) {
        n = n->left;
      } else if (offset < leftSum + n->weight) {
        return index + Count(n->left);
      } else {
        offset -= leftSum + n->weight;
        index += Count(n->left) + 1;
        n = n->right;
      }
    }
    return Size();
  }

  void SetWeight(Node* node, int64_t weight) {
    node->weight = weight;
    for (Node* n = node; n; n = n->parent) Pull(n);
  }

 private:
  static uint32_t Count(const Node* n) { return n ? n->count : 0; }
  static int64_t Sum(const Node* n) { return n ? n->sum : 0; }
  static void Pull(Node* n) {
    n->count = 1 + Count(n->left) + Count(n->right);
    n->sum = n->weight + Sum(n->left) + Sum(n->right);
    if (n->left) n->left->parent = n;
    if (n->right) n->right->parent = n;
  }
  uint32_t NextPriority() {
    fSeed ^= fSeed << 13;
    fSeed ^= fSeed >> 17;
    fSeed ^= fSeed << 5;
    return fSeed;
  }

  std::pair<Node*, Node*> Split(Node* n, uint32_t index) {
    if (!n) return {nullptr, nullptr};
    if (index <= Count(n->left)) {
      auto [a, b] = Split(n->left, index);
      n->left = b;
      Pull(n);
      if (a) a->parent = nullptr;
      n->parent = nullptr;
      return {a, n};
    }
    auto [a, b] = Split(n->right, index - Count(n->left) - 1);
    n->right = a;
    Pull(n);
    if (b) b->parent = nullptr;
    n->parent = nullptr;
    return {n, b};
  }
  Node* Merge(Node* a, Node* b) {
    if (!a) return b;
    if (!b) return a;
    if (a->priority >= b->priority) {
      a->right = Merge(a->right, b);
      Pull(a);
      return a;
    }
    b->left = Merge(a, b->left);
    Pull(b);
    return b;
  }
  static void Destroy(Node* n) {
    // Iterative, so that a degenerate shape cannot exhaust the stack.
    while (n) {
      if (n->left) {
        Node* l = n->left;
        n->left = l->right;
        l->right = n;
        n = l;
      } else {
        Node* r = n->right;
        delete n;
        n = r;
      }
    }
  }

  Node* fRoot = nullptr;
  uint32_t fSeed = 2463534242u;
};
