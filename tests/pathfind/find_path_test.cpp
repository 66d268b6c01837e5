// FindPath in its three forms: the path it writes, what it leaves in the path array when it
// fails, and agreement with the plain reference search on random grids.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "runtime/pathfind/find_path.h"
#include "runtime/values/error_state.h"
#include "tests/pathfind/reference_search.h"

namespace kvn {
namespace {

using Path = std::vector<std::pair<int, int>>;

// costs(x, y) from rows of text: '#' blocks a cell, a digit is its cost.
RtArray<double> Grid(const std::vector<std::string>& rows) {
  // Columns become dim0 and rows dim1, so a '#' gives cost 0 and a digit its value. For example,
  // the row "1#1" gives costs(0,0) = 1, costs(1,0) = 0 and costs(2,0) = 1. rows[0] must exist, and
  // every row is taken to be as long as it.
  RtArray<double> costs;
  DimArray(costs, static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y) {
    for (size_t x = 0; x < rows[y].size(); ++x) costs(x, y) = rows[y][x] == '#' ? 0 : rows[y][x] - '0';
  }
  return costs;
}

template <class T>
Path PathIn(const RtArray<T>& path) {
  // Reads the array as dim0 rows of x and y, converting each to int so that int32 and double path
  // arrays compare against the same Path.
  Path points;
  for (int32_t i = 0; i < path.dim0; ++i)
    points.emplace_back(static_cast<int>(path(i, 0)), static_cast<int>(path(i, 1)));
  return points;
}

TEST(FindPath, WritesThePathStartFirstAsRowsOfXAndY) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    int sx, sy, gx, gy;
    Path want;
  };
  // In "around a wall" the cell (1,0) is blocked, so the only route dips into row 1: five points,
  // both ends included.
  const Case cases[] = {
      {"two cells", {"11"}, 0, 0, 1, 0, {{0, 0}, {1, 0}}},
      {"backwards", {"11"}, 1, 0, 0, 0, {{1, 0}, {0, 0}}},
      // costs are indexed [x][y]: the wall is at x = 1 of the top row
      {"around a wall", {"1#1", "111"}, 0, 0, 2, 0, {{0, 0}, {0, 1}, {1, 1}, {2, 1}, {2, 0}}},
      {"column", {"1", "1", "1"}, 0, 2, 0, 0, {{0, 2}, {0, 1}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RtArray<int32_t> path;
    // The return value is the number of points written, and it counts both the start and the goal.
    EXPECT_EQ(FindPath(Grid(c.rows), path, 0.5, c.sx, c.sy, c.gx, c.gy), static_cast<int32_t>(c.want.size()));
    EXPECT_EQ(path.dim0, static_cast<int32_t>(c.want.size()));
    EXPECT_EQ(path.dim1, 2);
    EXPECT_EQ(PathIn(path), c.want);
  }
}

TEST(FindPath, NeverStepsDiagonally) {
  const RtArray<double> open = Grid({"1111", "1111", "1111", "1111"});
  for (double weight : {0.0, 0.5, 1.0}) {
    RtArray<int32_t> path;
    // From (0,0) to (3,3) a four-neighbour path needs 3 + 3 steps, so 7 points at every weight;
    // diagonal steps would need only 4.
    ASSERT_EQ(FindPath(open, path, weight, 0, 0, 3, 3), 7) << weight;
    const Path points = PathIn(path);
    for (size_t i = 1; i < points.size(); ++i) {
      // Each step moves exactly one cell along x or y.
      EXPECT_EQ(std::abs(points[i].first - points[i - 1].first) + std::abs(points[i].second - points[i - 1].second), 1);
    }
  }
}

// What each form leaves in a path array that held three points, and that no error is recorded.
TEST(FindPath, FailuresKeepOrEmptyThePathAsTheFormSays) {
  // A one-dimensional array of five cells, so no y index exists.
  RtArray<double> flat;  // one dimension: no rows
  DimArray(flat, 5);
  for (int32_t i = 0; i < 5; ++i) flat(i) = 1;
  struct Case {
    const char* name;
    RtArray<double> costs;
    int sx, sy, gx, gy;
    bool searched;  // the search ran (and found nothing), so every form empties the path
  };
  // The first seven cases return 0 without searching; start equal to goal also counts as a
  // failure.
  const Case cases[] = {
      {"start outside", Grid({"111", "111"}), 3, 0, 0, 0, false},
      {"start above", Grid({"111", "111"}), 0, -1, 0, 0, false},
      {"goal outside", Grid({"111", "111"}), 0, 0, 0, 2, false},
      {"start is goal", Grid({"111", "111"}), 1, 1, 1, 1, false},
      {"all cells blocked", Grid({"###", "###"}), 0, 0, 2, 1, false},
      {"no rows", flat, 0, 0, 1, 0, false},
      {"never dimensioned", RtArray<double>(), 0, 0, 1, 0, false},
      {"goal walled off", Grid({"1#1", "1#1"}), 0, 0, 2, 1, true},
      {"goal blocked", Grid({"111", "11#"}), 0, 0, 2, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearLastError();
    // The same grid with costs truncated to int32, passed to the integer-cost form.
    RtArray<int32_t> costsAsIntegers;
    DimArray(costsAsIntegers, c.costs.dim0, c.costs.dim1);
    for (int32_t i = 0; i < c.costs.count; ++i) costsAsIntegers.data[i] = static_cast<int32_t>(c.costs.data[i]);

    RtArray<int32_t> core;
    RtArray<int32_t> integers;
    RtArray<double> numbers;
    // The 42 in the last cell marks old content, so a form that leaves the array alone can be told
    // from one that rewrites it.
    for (auto* path : {&core, &integers}) {
      DimArray(*path, 3, 2);
      (*path)(2, 1) = 42;
    }
    DimArray(numbers, 3, 2);
    numbers(2, 1) = 42;

    // The three forms are double costs into an int32 path, int32 costs into an int32 path, and
    // double costs into a double path.
    EXPECT_EQ(FindPath(c.costs, core, 0.5, c.sx, c.sy, c.gx, c.gy), 0);
    EXPECT_EQ(FindPath(costsAsIntegers, integers, 0.5, c.sx, c.sy, c.gx, c.gy), 0);
    EXPECT_EQ(FindPath(c.costs, numbers, 0.5, c.sx, c.sy, c.gx, c.gy), 0);
    // Only the two int32-path forms keep the old array when no search ran.
    for (const auto* path : {&core, &integers}) {
      if (c.searched) {
        EXPECT_EQ(path->dim0, 0);
        EXPECT_EQ(path->count, 0);
      } else {
        ASSERT_EQ(path->dim0, 3);
        EXPECT_EQ((*path)(2, 1), 42);
      }
    }
    // The double-path form empties its array in every failing case, searched or not.
    EXPECT_EQ(numbers.dim0, 0);
    EXPECT_EQ(numbers.count, 0);
    // A failure only returns 0; it records no error code.
    EXPECT_EQ(LastError().code, 0);
  }
}

TEST(FindPath, ANegativeCostBlocksLikeZero) {
  RtArray<double> costs = Grid({"111", "111"});
  // Cost -4 at (1,0) blocks the direct route, giving (0,0), (0,1), (1,1), (2,1), (2,0): 5 points,
  // the same as a '#' wall.
  costs(1, 0) = -4;
  RtArray<int32_t> path;
  EXPECT_EQ(FindPath(costs, path, 0.5, 0, 0, 2, 0), 5);
}

// The three forms agree with each other and with the reference (four neighbours, the diagonal
// factor irrelevant, the weight clamped) on random grids of integer costs.
TEST(FindPath, FormsAgreeWithTheReferenceOnRandomGrids) {
  std::mt19937 rng(99);
  const double weights[] = {-2.0, 0.0, 0.3, 0.5, 0.9, 1.0, 5.0};
  int found = 0;
  for (int round = 0; round < 600; ++round) {
    const int32_t width = 1 + static_cast<int32_t>(rng() % 16);
    // Width runs from 1 to 16 and height from 2 to 16.
    const int32_t height = 2 + static_cast<int32_t>(rng() % 15);
    RtArray<int32_t> intCosts;
    RtArray<double> costs;
    DimArray(intCosts, width, height);
    DimArray(costs, width, height);
    test::ReferenceQuery q;
    q.width = width;
    q.height = height;
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        // About a quarter of the cells get 0 or -1, both of which block; the rest cost 1 to 6.
        // q.costs is filled row by row, x fastest.
        const int32_t cost = rng() % 4 == 0 ? -static_cast<int32_t>(rng() % 2) : 1 + static_cast<int32_t>(rng() % 6);
        intCosts(x, y) = cost;
        costs(x, y) = cost;
        q.costs.push_back(cost);
      }
    }
    q.startX = static_cast<int>(rng() % width);
    q.startY = static_cast<int>(rng() % height);
    // The goal is redrawn until it differs from the start, because start equal to goal returns 0
    // without searching.
    do {
      q.goalX = static_cast<int>(rng() % width);
      q.goalY = static_cast<int>(rng() % height);
    } while (q.goalX == q.startX && q.goalY == q.startY);
    const double weight = weights[rng() % 7];
    // Only the reference gets the clamped weight (-2 becomes 0, 5 becomes 1), so agreement
    // requires FindPath to treat out-of-range weights the same way.
    q.weight = static_cast<float>(weight < 0 ? 0 : weight > 1 ? 1 : weight);
    bool anyOpen = false;
    for (double c : q.costs) anyOpen |= c > 0;
    // A grid with every cell blocked is skipped, matching the unsearched "all cells blocked" case
    // above.
    if (!anyOpen) continue;
    SCOPED_TRACE(testing::Message() << "round " << round);

    // An empty reference path means no route, so each form must then return 0.
    const Path want = test::ReferenceSearch(q).path;
    RtArray<int32_t> core;
    RtArray<int32_t> integers;
    RtArray<double> numbers;
    const auto n = static_cast<int32_t>(want.size());
    ASSERT_EQ(FindPath(costs, core, weight, q.startX, q.startY, q.goalX, q.goalY), n);
    ASSERT_EQ(FindPath(intCosts, integers, weight, q.startX, q.startY, q.goalX, q.goalY), n);
    ASSERT_EQ(FindPath(costs, numbers, weight, q.startX, q.startY, q.goalX, q.goalY), n);
    ASSERT_EQ(PathIn(core), want);
    ASSERT_EQ(PathIn(integers), want);
    ASSERT_EQ(PathIn(numbers), want);
    found += n > 0;
  }
  // Requiring more than 200 found paths out of at most 600 rounds keeps the comparison from
  // resting mostly on empty results.
  EXPECT_GT(found, 200);
}

}  // namespace
}  // namespace kvn
