// Planner set-up and bookkeeping: configuration and cost normalisation, the per-cell index of
// nodes, reset and path measures. The open list's operations are inline in the header.
#include "runtime/pathfind/planner.h"

#include <cfloat>
#include <cstdlib>

namespace kvn {

// The pool, both lists and the table's buckets are freed whole: giving every node back first, as
// Reset does, would only walk memory that is about to go.
Planner::~Planner() = default;

void Planner::FreeDelete::operator()(void* block) const { std::free(block); }

void Planner::ReleaseGrid() {
  grid_.reset();
  cellNodes_.reset();
  rings_.reset();
  result_ = nullptr;
  config_ = PlannerConfig{};
}

bool Planner::Configure(const PlannerConfig& config) {
  const auto inside = [&](int32_t x, int32_t y) { return x >= 0 && x < config.width && y >= 0 && y < config.height; };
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
  cellNodes_.reset(static_cast<uint32_t*>(std::calloc(cells, sizeof(uint32_t))));
  rings_.reset(static_cast<RingLinks*>(std::malloc(sizeof(RingLinks) * static_cast<size_t>(poolSize))));
  if (!cellNodes_ || !rings_ || !pool_.AllocatePool(poolSize) ||
      !open_.SetCapacity(static_cast<uint32_t>(openCapacity)) || closed_.SetBucketBits(config.hashBits) < 0) {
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
}

void Planner::Reset() {
  if (cellNodes_) {
    for (const Node& node : pool_.InUse()) cellNodes_[CellOf(node.x, node.y)] = 0;
  }
  for (; openCount_ > 0; --openCount_) pool_.ReturnNode();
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

}  // namespace kvn
