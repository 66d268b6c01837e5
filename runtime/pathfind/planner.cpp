// Planner set-up and bookkeeping: configuration and cost normalisation, the open list's insertion
// rule with its per-cell index, reset and path measures.
#include "runtime/pathfind/planner.h"

#include <cfloat>
#include <cstdlib>

namespace kvn {

Planner::~Planner() {
  Reset();
}

void Planner::FreeDelete::operator()(CellEntry* cells) const {
  std::free(cells);
}

void Planner::ReleaseGrid() {
  grid_.reset();
  cells_.reset();
  result_ = nullptr;
  config_ = PlannerConfig{};
}

bool Planner::Configure(const PlannerConfig& config) {
  const auto inside = [&](int32_t x, int32_t y) {
    return x >= 0 && x < config.width && y >= 0 && y < config.height;
  };
  if (!config.costs || !inside(config.startX, config.startY) || !inside(config.goalX, config.goalY) ||
      (config.startX == config.goalX && config.startY == config.goalY) || config.poolSize < 0 ||
      config.openCapacity < 0) {
    return false;
  }
  // Cell numbers and the pool's count are 32-bit.
  const int64_t cellCount = int64_t{config.width} * config.height;
  if (cellCount > INT32_MAX) return false;
  const auto cells = static_cast<size_t>(cellCount);

  Reset();
  ReleaseGrid();
  grid_.reset(new (std::nothrow) float[cells]);
  if (!grid_) return false;
  float largest = 0.0f;
  for (size_t i = 0; i < cells; ++i) {
    const double cost = config.costs[i];
    if (!(cost > 0.0)) {  // NaN blocks too
      grid_[i] = kBlocked;
      continue;
    }
    // Costs beyond single precision's range keep their place in the order of costs instead of
    // becoming 0 (a block) or infinity (which would normalise to NaN).
    const float value = cost >= FLT_MAX ? FLT_MAX : cost <= FLT_TRUE_MIN ? FLT_TRUE_MIN : static_cast<float>(cost);
    grid_[i] = value;
    if (value > largest) largest = value;
  }
  if (largest == 0.0f) {
    ReleaseGrid();
    return false;
  }
  for (size_t i = 0; i < cells; ++i) {
    if (grid_[i] > 0.0f) grid_[i] = grid_[i] / largest + 1.0f;
  }

  const int32_t poolSize = config.poolSize ? config.poolSize : static_cast<int32_t>(cells);
  const int32_t openCapacity = config.openCapacity ? config.openCapacity : static_cast<int32_t>(cells);
  // Zeroed pages come from the system untouched, so cells the search never reaches cost nothing.
  cells_.reset(static_cast<CellEntry*>(std::calloc(cells, sizeof(CellEntry))));
  if (!cells_ || !pool_.AllocatePool(poolSize) || !open_.SetCapacity(static_cast<uint32_t>(openCapacity)) ||
      closed_.SetBucketBits(config.hashBits) < 0) {
    ReleaseGrid();
    return false;
  }

  config_ = config;
  config_.weight = config.weight > 0.0f ? (config.weight < 1.0f ? config.weight : 1.0f) : 0.0f;
  result_ = nullptr;
  finished_ = true;
  return true;
}

void Planner::Start() {
  if (pool_.Used() > 0) Reset();
  finished_ = false;
  result_ = nullptr;
  entries_ = 0;
}

void Planner::Reset() {
  if (cells_) {
    for (const Node& node : pool_.InUse()) cells_[CellOf(node.x, node.y)].node = nullptr;
  }
  for (uint32_t i = open_.Size(); i > 0; --i) pool_.ReturnNode();
  open_.MakeEmpty();
  closed_.ReleaseAll(pool_);
  result_ = nullptr;
  finished_ = true;
}

uint32_t Planner::PathLength() const {
  uint32_t length = 0;
  for (const Node* node = result_; node; node = node->parent) ++length;
  return length;
}

bool Planner::OpenInsert(Node* node) {
  if (open_.IsFull()) return false;
  uint32_t lo = 0;
  uint32_t hi = open_.Size();
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (open_.At(mid)->f <= node->f) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  CellEntry& cell = cells_[CellOf(node->x, node->y)];
  cell.node = node;
  cell.entry = entries_++;
  return open_.InsertAt(lo, node);
}

// Whether element i stands in front of a node with the given f and entry: the list runs from the
// highest f to the lowest, and among equal f from the latest entry to the earliest.
bool Planner::Ahead(uint32_t i, const Node* node, uint64_t entry) const {
  const Node* other = open_.At(i);
  if (other->f != node->f) return other->f > node->f;
  return cells_[CellOf(other->x, other->y)].entry > entry;
}

void Planner::OpenErase(const Node* node) {
  const uint64_t entry = cells_[CellOf(node->x, node->y)].entry;
  uint32_t lo = 0;
  uint32_t hi = open_.Size();
  while (lo < hi) {
    const uint32_t mid = (lo + hi) / 2;
    if (Ahead(mid, node, entry)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  open_.EraseAt(lo);
}

}  // namespace kvn
