// A search allocates nothing: all memory is taken by Configure. Counted through a replacement of
// the global allocation functions, which sanitizer builds must keep for themselves.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <vector>

#include "runtime/pathfind/astar_planner.h"

#if !defined(__SANITIZE_ADDRESS__)
namespace {
std::atomic<long> allocations{0};
}  // namespace

// Kept out of line so that the compiler never pairs a new expression with the free() inside.
[[gnu::noinline]] void* operator new(std::size_t size) {
  ++allocations;
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* block) noexcept { std::free(block); }
[[gnu::noinline]] void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#endif

namespace kvn {
namespace {

TEST(AStarPlannerAllocation, SearchAndResetAllocateNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer owns the allocation functions";
#else
  std::mt19937 rng(5);
  std::vector<double> costs(64 * 64);
  for (double& c : costs) c = rng() % 10 < 3 ? 0.0 : 1.0 + rng() % 4;
  costs.front() = costs.back() = 1.0;
  PlannerConfig config;
  config.goalX = config.goalY = 63;
  config.diagonalMoves = 1;
  config.hashBits = 8;
  config.weight = 0.8f;
  config.width = config.height = 64;
  config.costs = costs.data();

  const long before = allocations;
  AStarPlanner planner;
  ASSERT_TRUE(planner.Configure(config));
  ASSERT_GT(allocations, before);  // the counter does see the planner's memory being taken

  const long configured = allocations;
  for (int round = 0; round < 3; ++round) {
    planner.Start();
    ASSERT_TRUE(planner.Search());
    ASSERT_NE(planner.Result(), nullptr);
    planner.Reset();
  }
  EXPECT_EQ(allocations, configured);
#endif
}

}  // namespace
}  // namespace kvn
