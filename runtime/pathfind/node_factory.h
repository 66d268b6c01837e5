// NodeFactory: the pool of search nodes a planner takes from during a search. Nodes are
// interchangeable and given back by count, so a search never allocates or frees a node.
#pragma once

#include <cstdint>
#include <new>
#include <span>

#include "runtime/pathfind/node.h"

namespace kvn {

class NodeFactory {
 public:
  NodeFactory() = default;
  NodeFactory(const NodeFactory&) = delete;
  NodeFactory& operator=(const NodeFactory&) = delete;
  virtual ~NodeFactory();

  // Replaces the pool by count fresh nodes. A count below 1 is refused and the old pool stays;
  // a failed allocation leaves an empty pool. Returns whether the new pool exists.
  bool AllocatePool(int32_t count);

  // The next free node, reset to its defaults; none when the pool is used up.
  Node* TakeNode() {
    if (used_ >= static_cast<uint32_t>(capacity_)) return nullptr;
    return new (nodes_ + used_++) Node{};
  }

  // Gives one node back by count, never below 0.
  void ReturnNode();

  int32_t Capacity() const { return capacity_; }
  uint32_t Used() const { return used_; }

  // The nodes counted as handed out. They are the first Used() nodes of the pool, since nodes
  // come back by count only.
  std::span<const Node> InUse() const { return {nodes_, used_}; }

  // A node's place in the pool, and the node at a place: a compact name for a node.
  uint32_t NumberOf(const Node* node) const { return static_cast<uint32_t>(node - nodes_); }
  Node* Numbered(uint32_t number) const { return nodes_ + number; }

 private:
  int32_t capacity_ = 0;
  Node* nodes_ = nullptr;  // one block of capacity_ nodes
  uint32_t used_ = 0;
};

}  // namespace kvn
