// Planner: the base of the grid path planners. It owns the normalised cost grid, the node pool,
// the open list (lowest f first, and among equal f the longest waiting) and the closed table, all
// taken by Configure so that a search allocates nothing; derived planners supply Start and Search.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/pathfind/fixed_deque.h"
#include "runtime/pathfind/node.h"
#include "runtime/pathfind/node_factory.h"
#include "runtime/pathfind/node_hash_table.h"

namespace kvn {

class Planner {
 public:
  static constexpr float kBlocked = -1.0f;  // grid value of a cell that cannot be entered

  Planner() = default;
  Planner(const Planner&) = delete;
  Planner& operator=(const Planner&) = delete;
  virtual ~Planner();

  // Validates the record, builds the normalised grid and takes all memory of a search. False when
  // the record is unusable (the planner is then unchanged) or when the grid has no open cell or
  // memory cannot be had (the planner is then left unconfigured).
  bool Configure(const PlannerConfig& config);

  // Prepares a search from the configured start cell, dropping what an earlier search left.
  virtual void Start();

  // Runs the search to its end: true when it finished, with or without reaching the goal (Result
  // tells); false when the pool or the open list ran short, which ends it without a result.
  virtual bool Search() = 0;

  // Gives every node back to the pool and empties both lists; the grid and configuration stay.
  virtual void Reset();

  float PathCost() const { return result_ ? result_->g : -1.0f; }
  uint32_t PathLength() const;
  uint32_t OpenCount() const { return openCount_; }
  uint32_t ClosedCount() const { return closed_.Count(); }

  bool Finished() const { return finished_; }
  const Node* Result() const { return result_; }
  const PlannerConfig& Config() const { return config_; }
  // Normalised cost of entering cell (x, y), kBlocked for a blocked cell; none before Configure.
  const float* Grid() const { return grid_.get(); }

 protected:
  int32_t CellOf(int32_t x, int32_t y) const { return y * config_.width + x; }

  // The node of a cell, open or closed; none when the search has not reached it.
  Node* NodeAt(int32_t cell) const {
    const uint32_t mark = cellNodes_[cell];
    return mark ? pool_.Numbered(mark - 1) : nullptr;
  }

  bool OpenIsFull() const { return openCount_ >= open_.Capacity(); }

  // Gives the node its cell and puts it into the open list behind every node of lower or equal f,
  // so that among equal f the node that has waited longest comes out first. False when full.
  bool OpenInsert(Node* node);

  // Takes the open node of lowest f that has waited longest out of the list; none when empty.
  Node* OpenTakeNext();

  // Takes the node out of the open list; its f must be the one it was inserted with.
  void OpenErase(const Node* node);

  bool finished_ = true;
  NodeFactory pool_;
  PlannerConfig config_;
  std::unique_ptr<float[]> grid_;
  // The open list by distinct f, highest at the front: for each f, the node of that f that has
  // waited longest. The others of the same f queue behind it in a ring (rings_).
  FixedDeque<Node*> open_;
  uint32_t openCount_ = 0;  // open nodes, the fronts and the rest of their rings
  NodeHashTable closed_;
  Node* result_ = nullptr;

 private:
  // An open node's neighbours in the ring of open nodes of its f, in the order they entered, by
  // their numbers in the pool. The ring's front is the one in open_.
  struct RingLinks {
    uint32_t before;
    uint32_t after;
  };
  struct FreeDelete {
    void operator()(void* block) const;
  };

  void ReleaseGrid();
  // The place in open_ of the first f at or below the given one.
  uint32_t OpenPlaceOf(float f) const;
  // Takes the node out of the ring of its f; returns the next of that f, none when it was the last.
  Node* LeaveRing(const Node* node);

  // Per cell: the number of its node in the pool plus 1; 0 while the search has not reached it.
  // Four bytes a cell keep the neighbours a search looks at close together in memory.
  std::unique_ptr<uint32_t[], FreeDelete> cellNodes_;
  std::unique_ptr<RingLinks[], FreeDelete> rings_;  // per node of the pool
};

// The open list's operations run several times for every node a search expands: kept here so that
// they are compiled into the search itself.

inline uint32_t Planner::OpenPlaceOf(float f) const {
  // Most nodes enter at or above the highest f open, so the front is tried first.
  uint32_t hi = open_.Size();
  if (hi == 0 || open_.At(0)->f <= f) return 0;
  uint32_t lo = 1;
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (open_.At(mid)->f <= f) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

inline bool Planner::OpenInsert(Node* node) {
  if (OpenIsFull()) return false;
  const uint32_t number = pool_.NumberOf(node);
  cellNodes_[CellOf(node->x, node->y)] = number + 1;
  RingLinks& links = rings_[number];
  const uint32_t i = OpenPlaceOf(node->f);
  const Node* front = open_.At(i);
  if (front && front->f == node->f) {  // join the ring of its f as the latest
    const uint32_t first = pool_.NumberOf(front);
    const uint32_t last = rings_[first].before;
    links.before = last;
    links.after = first;
    rings_[last].after = number;
    rings_[first].before = number;
  } else {
    links.before = links.after = number;
    open_.InsertAt(i, node);
  }
  ++openCount_;
  return true;
}

inline Node* Planner::LeaveRing(const Node* node) {
  const uint32_t number = pool_.NumberOf(node);
  const RingLinks links = rings_[number];
  if (links.after == number) return nullptr;
  rings_[links.before].after = links.after;
  rings_[links.after].before = links.before;
  return pool_.Numbered(links.after);
}

inline Node* Planner::OpenTakeNext() {
  if (open_.IsEmpty()) return nullptr;
  Node* node = open_.Back();
  open_.PopBack();
  if (Node* next = LeaveRing(node)) open_.PushBack(next);  // now the longest waiting of its f
  --openCount_;
  return node;
}

inline void Planner::OpenErase(const Node* node) {
  const uint32_t i = OpenPlaceOf(node->f);
  Node* next = LeaveRing(node);
  if (open_.At(i) == node) {  // it stood for its f: the next one does now, if any is left
    open_.EraseAt(i);
    if (next) open_.InsertAt(i, next);
  }
  --openCount_;
}

}  // namespace kvn
