// The closed set: chains of nodes in 2^bits buckets, each chain ending at a shared end marker so
// that a node's own link tells whether it is in a table.
#include "runtime/pathfind/node_hash_table.h"

#include <new>

namespace kvn {

Node NodeHashTable::chainEnd_;

NodeHashTable::NodeHashTable() : buckets_(new Node* [1] {}) {}

NodeHashTable::~NodeHashTable() { delete[] buckets_; }

int32_t NodeHashTable::SetBucketBits(int32_t bits) {
  if (bits > kMaxBucketBits) bits = kMaxBucketBits;
  if (bits < 0) bits = 0;
  bits &= ~1;
  Node** fresh = new (std::nothrow) Node* [size_t{1} << bits] {};
  if (!fresh) return -1;
  const uint32_t oldCount = BucketCount();
  for (uint32_t b = 0; b < oldCount; ++b) {
    for (Node* node = buckets_[b]; node && node != &chainEnd_;) {
      Node* following = node->next;
      node->next = nullptr;
      node = following;
    }
  }
  delete[] buckets_;
  buckets_ = fresh;
  bits_ = bits;
  count_ = 0;
  return bits;
}

Node* NodeHashTable::FindNode(int32_t x, int32_t y, NodeCursor& cursor) const {
  cursor.bucket = BucketOf(x, y);
  for (Node** link = &buckets_[cursor.bucket]; *link && *link != &chainEnd_; link = &(*link)->next) {
    if ((*link)->x == x && (*link)->y == y) {
      cursor.link = link;
      cursor.node = *link;
      return cursor.node;
    }
  }
  cursor.link = nullptr;
  cursor.node = nullptr;
  return nullptr;
}

Node* NodeHashTable::RemoveFoundNode(NodeCursor& cursor) {
  Node* node = cursor.node;
  if (!node || !Contains(node)) return nullptr;
  // Inserts and removals since the FindNode may have moved the link that points at the node.
  if (*cursor.link != node) {
    NodeCursor again;
    if (FindNode(node->x, node->y, again) != node) return nullptr;
    cursor.link = again.link;
  }
  *cursor.link = node->next;  // a head at the end marker is an empty bucket
  node->next = nullptr;
  cursor.link = nullptr;
  cursor.node = nullptr;
  --count_;
  return node;
}

void NodeHashTable::ReleaseAll(NodeFactory& pool) {
  // Chains run through nodes scattered over the pool, so walking one chain waits on memory at
  // every link. Walking a group of chains side by side keeps several of those loads in flight.
  constexpr uint32_t kGroup = 16;
  for (uint32_t end = BucketCount(); end > 0;) {
    const uint32_t begin = end > kGroup ? end - kGroup : 0;
    Node* walkers[kGroup];
    uint32_t live = 0;
    for (uint32_t b = end; b-- > begin;) {
      if (buckets_[b] && buckets_[b] != &chainEnd_) walkers[live++] = buckets_[b];
      buckets_[b] = nullptr;
    }
    while (live > 0) {
      for (uint32_t k = 0; k < live;) {
        Node* node = walkers[k];
        Node* following = node->next;
        node->next = nullptr;
        pool.ReturnNode();
        if (following == &chainEnd_) {
          walkers[k] = walkers[--live];
        } else {
          walkers[k++] = following;
        }
      }
    }
    end = begin;
  }
  count_ = 0;
}

}  // namespace kvn
