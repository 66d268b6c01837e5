// The A* planner: configuration and cost normalisation, the order of expansion among equal f,
// reopening of closed cells, running short, and agreement with a plain reference search.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/resource.h>
#endif

#include <cfloat>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "runtime/pathfind/astar_planner.h"
#include "tests/pathfind/reference_search.h"

namespace kvn {
namespace {

using Path = std::vector<std::pair<int, int>>;

PlannerConfig ConfigFor(const std::vector<double>& costs, int32_t width, int32_t sx, int32_t sy, int32_t gx, int32_t gy,
                        float weight = 0.5f) {
  PlannerConfig config;
  config.startX = sx;
  config.startY = sy;
  config.goalX = gx;
  config.goalY = gy;
  config.diagonalFactor = 1;
  config.hashBits = 8;
  config.weight = weight;
  config.width = width;
  config.height = static_cast<int32_t>(costs.size()) / width;
  config.costs = costs.data();
  return config;
}

Path PathOf(const Planner& planner) {
  Path path;
  for (const Node* node = planner.Result(); node; node = node->parent) path.insert(path.begin(), {node->x, node->y});
  return path;
}

Path SearchPath(AStarPlanner& planner) {
  planner.Start();
  EXPECT_TRUE(planner.Search());
  EXPECT_TRUE(planner.Finished());
  return PathOf(planner);
}

TEST(PlannerConfigure, RefusesUnusableRecordsAndKeepsTheOldConfiguration) {
  const std::vector<double> costs(12, 1.0);  // 4 x 3
  const std::vector<double> walls(12, 0.0);
  const std::vector<double> negative(12, -2.0);
  struct Case {
    const char* name;
    std::function<void(PlannerConfig&)> change;
  };
  const Case cases[] = {
      {"start left of the grid", [](PlannerConfig& c) { c.startX = -1; }},
      {"start right of the grid", [](PlannerConfig& c) { c.startX = 4; }},
      {"start above the grid", [](PlannerConfig& c) { c.startY = -1; }},
      {"start below the grid", [](PlannerConfig& c) { c.startY = 3; }},
      {"goal left of the grid", [](PlannerConfig& c) { c.goalX = -1; }},
      {"goal right of the grid", [](PlannerConfig& c) { c.goalX = 4; }},
      {"goal above the grid", [](PlannerConfig& c) { c.goalY = -1; }},
      {"goal below the grid", [](PlannerConfig& c) { c.goalY = 3; }},
      {"start is the goal", [](PlannerConfig& c) { c.goalX = c.startX, c.goalY = c.startY; }},
      {"no costs", [](PlannerConfig& c) { c.costs = nullptr; }},
      {"no rows", [](PlannerConfig& c) { c.height = 0, c.startY = c.goalY = 0; }},
      {"negative pool", [](PlannerConfig& c) { c.poolSize = -1; }},
      {"negative open capacity", [](PlannerConfig& c) { c.openCapacity = -5; }},
      {"more cells than 32 bits count", [](PlannerConfig& c) { c.width = c.height = 50000; }},
      {"all cells cost 0", [&](PlannerConfig& c) { c.costs = walls.data(); }},
      {"all cells cost below 0", [&](PlannerConfig& c) { c.costs = negative.data(); }},
  };
  const PlannerConfig good = ConfigFor(costs, 4, 0, 0, 3, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlannerConfig bad = good;
    c.change(bad);
    AStarPlanner fresh;
    EXPECT_FALSE(fresh.Configure(bad));
    EXPECT_EQ(fresh.Grid(), nullptr);
    fresh.Start();  // an unconfigured planner searches nothing
    EXPECT_TRUE(fresh.Search());
    EXPECT_EQ(fresh.Result(), nullptr);
    EXPECT_EQ(fresh.PathCost(), -1.0f);

    AStarPlanner used;
    ASSERT_TRUE(used.Configure(good));
    const Path before = SearchPath(used);
    ASSERT_EQ(before.size(), 6u);
    const bool wholeGrid = bad.costs == walls.data() || bad.costs == negative.data();
    EXPECT_FALSE(used.Configure(bad));
    if (!wholeGrid) {
      EXPECT_EQ(SearchPath(used), before);  // refused before anything changed
    }
  }
}

TEST(PlannerConfigure, NormalisesCostsToOneToTwo) {
  const std::vector<double> costs = {10, 1, 0, -3, 5, 2.5, 10, 0.5};
  AStarPlanner planner;
  ASSERT_TRUE(planner.Configure(ConfigFor(costs, 4, 0, 0, 1, 0)));
  const float expected[] = {2.0f, 1.1f, -1.0f, -1.0f, 1.5f, 1.25f, 2.0f, 1.05f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(planner.Grid()[i], expected[i]) << "cell " << i;
}

TEST(PlannerConfigure, CostsBeyondSinglePrecisionStayOrdered) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A 6 x 1 corridor whose every open cell lies beyond float range one way or the other.
  const std::vector<double> costs = {1e-300, 1e300, inf, 1e-320, 5e300, 1e-300};
  AStarPlanner planner;
  ASSERT_TRUE(planner.Configure(ConfigFor(costs, 6, 0, 0, 5, 0)));
  for (int i = 0; i < 6; ++i) {
    EXPECT_FALSE(std::isnan(planner.Grid()[i])) << i;
    EXPECT_GE(planner.Grid()[i], 1.0f) << i;
    EXPECT_LE(planner.Grid()[i], 2.0f) << i;
  }
  EXPECT_EQ(planner.Grid()[2], 2.0f);
  EXPECT_EQ(SearchPath(planner).size(), 6u);

  const std::vector<double> blocks = {1, nan, -inf, 1};
  ASSERT_TRUE(planner.Configure(ConfigFor(blocks, 4, 0, 0, 3, 0)));
  EXPECT_EQ(planner.Grid()[1], Planner::kBlocked);
  EXPECT_EQ(planner.Grid()[2], Planner::kBlocked);
  EXPECT_TRUE(SearchPath(planner).empty());
}

TEST(PlannerConfigure, ClampsTheWeight) {
  const std::vector<double> costs(4, 1.0);
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float given, used;
  };
  for (const Case c : {Case{-0.5f, 0.0f}, Case{1.5f, 1.0f}, Case{0.25f, 0.25f}, Case{-inf, 0.0f}, Case{inf, 1.0f},
                       Case{std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
    AStarPlanner planner;
    ASSERT_TRUE(planner.Configure(ConfigFor(costs, 2, 0, 0, 1, 1, c.given)));
    EXPECT_EQ(planner.Config().weight, c.used) << c.given;
  }
}

// All cells cost the same and weight 0 orders by path cost alone: the start's four neighbours
// tie, and so do the cells two steps away. Taking the longest-waiting node first expands the upper
// neighbour, then the right one, which reaches the goal corner before the lower one can.
TEST(AStarPlanner, AmongEqualFTheEarliestInsertedComesFirst) {
  const std::vector<double> costs(9, 1.0);
  AStarPlanner planner;
  ASSERT_TRUE(planner.Configure(ConfigFor(costs, 3, 1, 1, 2, 2, 0.0f)));
  EXPECT_EQ(SearchPath(planner), (Path{{1, 1}, {2, 1}, {2, 2}}));
  EXPECT_FLOAT_EQ(planner.PathCost(), 4.0f);
}

// Weight 1 orders by distance alone, so (2, 1) is first closed by way of (3, 1) and later reached
// more cheaply from (2, 2): it is reopened, expanded again at once (its new f is the lowest) and
// the path runs through (2, 2). Normalised costs: 9 -> 2, 7 -> 1.778, 6 -> 1.667, 5 -> 1.556,
// 4 -> 1.444, 3 -> 1.333, 1 -> 1.111.
TEST(AStarPlanner, ReopensAClosedCellThatACheaperPathReaches) {
  const std::vector<double> costs = {6, 9, 5, 6,  //
                                     3, 0, 6, 7,  //
                                     4, 0, 1, 9};
  AStarPlanner planner;
  ASSERT_TRUE(planner.Configure(ConfigFor(costs, 4, 3, 2, 0, 1, 1.0f)));
  const Path path = SearchPath(planner);
  EXPECT_EQ(path, (Path{{3, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}, {0, 0}, {0, 1}}));
  float cost = 0.0f;
  for (size_t i = 1; i < path.size(); ++i) cost += planner.Grid()[path[i].second * 4 + path[i].first];
  EXPECT_FLOAT_EQ(planner.PathCost(), cost);
  EXPECT_NEAR(planner.PathCost(), 9.3333f, 1e-3f);
  EXPECT_EQ(planner.PathLength(), 7u);
  EXPECT_EQ(planner.ClosedCount(), 8u);
  EXPECT_EQ(planner.OpenCount(), 1u);  // (3, 0) was never expanded
}

TEST(AStarPlanner, DiagonalStepsCutCornersAndCostTheFactor) {
  // Start and goal touch only at a corner; both cells beside the step are blocked.
  const std::vector<double> costs = {1, 0, 0, 1};
  struct Case {
    uint8_t moves, factor;
    size_t points;
    float cost;
  };
  for (const Case c :
       {Case{1, 1, 2, 2.0f * AStarPlanner::kDiagonalFactor}, Case{1, 0, 2, 2.0f}, Case{0, 1, 0, -1.0f}}) {
    AStarPlanner planner;
    PlannerConfig config = ConfigFor(costs, 2, 0, 0, 1, 1);
    config.diagonalMoves = c.moves;
    config.diagonalFactor = c.factor;
    ASSERT_TRUE(planner.Configure(config));
    EXPECT_EQ(SearchPath(planner).size(), c.points);
    EXPECT_FLOAT_EQ(planner.PathCost(), c.cost);
  }
}

TEST(AStarPlanner, SearchesFromABlockedStartAndNotIntoABlockedGoal) {
  const std::vector<double> costs = {0, 1, 1, 1, 1, 0};  // 3 x 2
  AStarPlanner planner;
  ASSERT_TRUE(planner.Configure(ConfigFor(costs, 3, 0, 0, 2, 0)));
  EXPECT_EQ(SearchPath(planner).size(), 3u);
  ASSERT_TRUE(planner.Configure(ConfigFor(costs, 3, 0, 0, 2, 1)));
  EXPECT_TRUE(SearchPath(planner).empty());
  EXPECT_EQ(planner.OpenCount(), 0u);
  EXPECT_EQ(planner.ClosedCount(), 5u);
}

// A pool or open list smaller than the grid ends the search without a path, and every node still
// comes back to the pool.
TEST(AStarPlanner, RunningShortEndsTheSearchWithoutAPath) {
  const std::vector<double> costs(20, 1.0);  // 20 x 1 corridor
  struct Case {
    int32_t pool, open, startX;
  };
  // The last pool needs all 20 nodes; from the middle both neighbours are open at once.
  for (const Case c : {Case{3, 0, 0}, Case{19, 0, 0}, Case{0, 1, 10}}) {
    SCOPED_TRACE(testing::Message() << "pool " << c.pool << " open " << c.open);
    AStarPlanner planner;
    PlannerConfig config = ConfigFor(costs, 20, c.startX, 0, 19, 0);
    config.poolSize = c.pool;
    config.openCapacity = c.open;
    ASSERT_TRUE(planner.Configure(config));
    for (int round = 0; round < 2; ++round) {
      planner.Start();
      EXPECT_FALSE(planner.Search());
      EXPECT_TRUE(planner.Finished());
      EXPECT_EQ(planner.Result(), nullptr);
      planner.Reset();
      EXPECT_EQ(planner.OpenCount(), 0u);
      EXPECT_EQ(planner.ClosedCount(), 0u);
    }
  }
  AStarPlanner enough;
  PlannerConfig config = ConfigFor(costs, 20, 0, 0, 19, 0);
  config.poolSize = 20;
  config.openCapacity = 1;  // from the end, a corridor never holds more than one open node
  ASSERT_TRUE(enough.Configure(config));
  EXPECT_EQ(SearchPath(enough).size(), 20u);
}

TEST(AStarPlanner, RepeatedSearchesAndConfigurationsStartClean) {
  std::mt19937 rng(7);
  std::vector<double> costs(400);
  for (double& c : costs) c = rng() % 4 == 0 ? 0.0 : 1.0 + rng() % 5;
  costs[0] = costs[399] = 1;
  AStarPlanner planner;
  ASSERT_TRUE(planner.Configure(ConfigFor(costs, 20, 0, 0, 19, 19)));
  const Path first = SearchPath(planner);
  const float cost = planner.PathCost();
  const uint32_t closed = planner.ClosedCount();
  EXPECT_EQ(SearchPath(planner), first);  // without a Reset in between
  EXPECT_EQ(planner.PathCost(), cost);
  EXPECT_EQ(planner.ClosedCount(), closed);
  EXPECT_TRUE(planner.Search());  // nothing under way: no change
  EXPECT_EQ(PathOf(planner), first);

  ASSERT_TRUE(planner.Configure(ConfigFor(costs, 20, 19, 19, 0, 0)));  // while a result is held
  EXPECT_EQ(planner.Result(), nullptr);
  const Path back = SearchPath(planner);
  ASSERT_FALSE(back.empty());
  EXPECT_EQ(back.front(), (std::pair<int, int>{19, 19}));
  planner.Reset();
  EXPECT_EQ(planner.PathLength(), 0u);
  ASSERT_TRUE(planner.Configure(ConfigFor(costs, 20, 0, 0, 19, 19)));
  EXPECT_EQ(SearchPath(planner), first);
}

// Every way of searching random grids, path for path against the plain reference: the same path,
// the same cost to the last bit, the same numbers of open and closed nodes at the end.
TEST(AStarPlanner, AgreesWithTheReferenceOnRandomGrids) {
  std::mt19937 rng(2024);
  const float weights[] = {0.0f, 0.2f, 0.5f, 0.7f, 1.0f};
  int reopenings = 0;
  int found = 0;
  for (int round = 0; round < 3000; ++round) {
    test::ReferenceQuery q;
    q.width = 1 + static_cast<int>(rng() % 14);
    q.height = 1 + static_cast<int>(rng() % 14);
    if (q.width * q.height < 2) continue;
    const unsigned blocked = rng() % 50;
    const unsigned levels = 1 + rng() % 9;  // few levels give many ties
    q.costs.resize(static_cast<size_t>(q.width * q.height));
    for (double& c : q.costs) c = rng() % 100 < blocked ? -static_cast<double>(rng() % 2) : 1.0 + rng() % levels;
    q.startX = static_cast<int>(rng() % q.width);
    q.startY = static_cast<int>(rng() % q.height);
    do {
      q.goalX = static_cast<int>(rng() % q.width);
      q.goalY = static_cast<int>(rng() % q.height);
    } while (q.goalX == q.startX && q.goalY == q.startY);
    q.weight = weights[rng() % 5];
    q.diagonalMoves = rng() % 3 == 0;
    q.diagonalFactor = rng() % 2 == 0;
    bool anyOpen = false;
    for (double c : q.costs) anyOpen |= c > 0;
    if (!anyOpen) continue;

    const test::ReferenceOutcome want = test::ReferenceSearch(q);
    PlannerConfig config = ConfigFor(q.costs, q.width, q.startX, q.startY, q.goalX, q.goalY, q.weight);
    config.diagonalMoves = q.diagonalMoves;
    config.diagonalFactor = q.diagonalFactor;
    config.hashBits = static_cast<int32_t>(rng() % 10);
    AStarPlanner planner;
    ASSERT_TRUE(planner.Configure(config));
    const Path got = SearchPath(planner);
    SCOPED_TRACE(testing::Message() << "round " << round);
    ASSERT_EQ(got, want.path);
    ASSERT_EQ(planner.PathCost(), want.cost);
    ASSERT_EQ(planner.OpenCount(), want.openCount);
    ASSERT_EQ(planner.ClosedCount(), want.closedCount);
    reopenings += want.reopenings;

    if (got.empty()) continue;
    ++found;
    // Connected, through open cells, costing what its steps cost.
    float cost = 0.0f;
    for (size_t i = 1; i < got.size(); ++i) {
      const int dx = std::abs(got[i].first - got[i - 1].first);
      const int dy = std::abs(got[i].second - got[i - 1].second);
      ASSERT_TRUE(dx + dy == 1 || (q.diagonalMoves && dx == 1 && dy == 1)) << "step " << i;
      const float enter = planner.Grid()[got[i].second * q.width + got[i].first];
      ASSERT_GT(enter, 0.0f) << "step " << i;
      cost += dx + dy == 2 && q.diagonalFactor ? enter * AStarPlanner::kDiagonalFactor : enter;
    }
    ASSERT_EQ(planner.PathCost(), cost);
  }
  EXPECT_GT(found, 1000);
  EXPECT_GT(reopenings, 50);  // the rounds did exercise reopening
}

// Memory that cannot be had makes Configure fail instead of searching without it. Each child caps
// its address space so that one more of Configure's allocations fails: the grid, the per-cell
// index, the ring links of the open list, the pool, the open list. Sanitizers reserve too much
// address space for such a cap.
TEST(AStarPlannerDeathTest, FailsToConfigureWhenMemoryCannotBeHad) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "address space limits do not mix with AddressSanitizer";
#elif defined(_WIN32)
  GTEST_SKIP() << "Windows has no address space limit for one process (setrlimit)";
#else
  // 4M cells: grid 16 MB, index 16 MB, ring links 32 MB, pool 128 MB, open list 32 MB.
  constexpr int32_t kSide = 2000;
  const auto configureUnderCap = [](size_t headroomMb) {
    const std::vector<double> costs(size_t{kSide} * kSide, 1.0);
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + (rlim_t{headroomMb} << 20);
    const rlimit cap{limit, limit};
    if (setrlimit(RLIMIT_AS, &cap) != 0) _exit(3);
    PlannerConfig config = ConfigFor(costs, kSide, 0, 0, kSide - 1, kSide - 1);
    AStarPlanner planner;
    if (planner.Configure(config)) _exit(1);
    planner.Start();
    _exit(planner.Search() && planner.Result() == nullptr ? 0 : 2);
  };
  for (size_t headroomMb : {8, 24, 48, 100, 210}) {
    EXPECT_EXIT(configureUnderCap(headroomMb), testing::ExitedWithCode(0), "") << headroomMb << " MB";
  }
  // The cap itself is sound: with room for everything the same child configures.
  EXPECT_EXIT(configureUnderCap(600), testing::ExitedWithCode(1), "");
#endif
}

}  // namespace
}  // namespace kvn
