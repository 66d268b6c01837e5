// NodeHashTable: the planner's closed set, a table of node chains hashed by cell. A cell's
// bucket joins the low bits of its column and row, so neighbouring cells spread over the buckets.
#pragma once

#include <cstdint>

#include "runtime/pathfind/node.h"
#include "runtime/pathfind/node_factory.h"

namespace kvn {

// Where the last FindNode through it found its node: the caller owns it and hands it to
// RemoveFoundNode.
struct NodeCursor {
  Node** link = nullptr;  // the link that points at the found node
  Node* node = nullptr;   // the found node; none when the search found nothing
  uint32_t bucket = 0;
};

class NodeHashTable {
 public:
  static constexpr int32_t kMaxBucketBits = 24;

  NodeHashTable();  // bits 0: one empty bucket
  NodeHashTable(const NodeHashTable&) = delete;
  NodeHashTable& operator=(const NodeHashTable&) = delete;
  virtual ~NodeHashTable();

  // Uses 2^bits empty buckets, bits taken down to an even number of at most 24 (negative: 0).
  // The nodes of the old buckets leave the table. Returns the bits now used, or -1 when the
  // buckets cannot be allocated (the table is then unchanged).
  int32_t SetBucketBits(int32_t bits);

  // Links the node at the head of its cell's chain; false for no node or one already in a table.
  bool InsertNode(Node* node);

  // The node of cell (x, y), or none; the cursor remembers where it was found.
  Node* FindNode(int32_t x, int32_t y, NodeCursor& cursor) const;

  // Unlinks and returns the node the cursor's FindNode found; none when it found nothing or the
  // node has left the table since. SetBucketBits and ReleaseAll invalidate every cursor.
  Node* RemoveFoundNode(NodeCursor& cursor);

  // Gives every node back to the pool and empties all buckets.
  void ReleaseAll(NodeFactory& pool);

  // Whether the node is linked into a table.
  static bool Contains(const Node* node) { return node->next != nullptr; }

  int32_t Bits() const { return bits_; }
  uint32_t BucketCount() const { return 1u << bits_; }
  uint32_t BucketOf(int32_t x, int32_t y) const;
  uint32_t Count() const { return count_; }

 private:
  static Node chainEnd_;  // what the last node of every chain points at

  Node** buckets_ = nullptr;
  int32_t bits_ = 0;
  uint32_t count_ = 0;
};

// A search inserts every node it expands: kept here so that it is compiled into the search.

inline uint32_t NodeHashTable::BucketOf(int32_t x, int32_t y) const {
  const int32_t shift = bits_ / 2;
  const uint32_t mask = (1u << shift) - 1;
  return (static_cast<uint32_t>(x) & mask) | ((static_cast<uint32_t>(y) & mask) << shift);
}

inline bool NodeHashTable::InsertNode(Node* node) {
  if (!node || Contains(node)) return false;
  Node*& head = buckets_[BucketOf(node->x, node->y)];
  node->next = head ? head : &chainEnd_;
  head = node;
  ++count_;
  return true;
}

}  // namespace kvn
