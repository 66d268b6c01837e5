// The three forms of FindPath: the core form over number costs and an integer path, and the two
// forms that convert their arrays to and from it.
#include "runtime/pathfind/find_path.h"

#include "runtime/pathfind/astar_planner.h"

namespace kvn {

int32_t FindPath(const RtArray<double>& costs, RtArray<int32_t>& path, double weight, int32_t startX, int32_t startY,
                 int32_t goalX, int32_t goalY) {
  AStarPlanner planner;
  PlannerConfig config;
  config.startX = startX;
  config.startY = startY;
  config.goalX = goalX;
  config.goalY = goalY;
  config.diagonalFactor = 1;
  config.diagonalMoves = 0;
  config.poolSize = 0;
  config.openCapacity = 0;
  config.hashBits = 8;
  config.weight = static_cast<float>(weight > 0.0 ? (weight < 1.0 ? weight : 1.0) : 0.0);
  config.width = costs.dim0;
  config.height = costs.dim1;
  config.costs = costs.data;
  if (!planner.Configure(config)) return 0;
  planner.Start();
  planner.Search();

  const uint32_t points = planner.PathLength();
  if (points == 0) {
    DimArray(path, 0);
    return 0;
  }
  DimArray(path, points, 2);
  if (path.data == nullptr) return 0;  // the array could not be had and the program is ending
  int32_t i = static_cast<int32_t>(points);
  for (const Node* node = planner.Result(); node; node = node->parent) {
    --i;
    path(i, 0) = node->x;
    path(i, 1) = node->y;
  }
  return path.dim0;  // the planner's memory goes with it, nodes and all
}

int32_t FindPath(const RtArray<double>& costs, RtArray<double>& path, double weight, int32_t startX, int32_t startY,
                 int32_t goalX, int32_t goalY) {
  RtArray<int32_t> points;
  FindPath(costs, points, weight, startX, startY, goalX, goalY);
  DimArray(path, points.dim0, 2);
  for (int32_t i = 0; i < points.count && i < path.count; ++i) path.data[i] = points.data[i];
  return path.dim0;
}

int32_t FindPath(const RtArray<int32_t>& costs, RtArray<int32_t>& path, double weight, int32_t startX, int32_t startY,
                 int32_t goalX, int32_t goalY) {
  RtArray<double> numbers;
  DimArray(numbers, costs.dim0, costs.dim1);
  if (numbers.data != nullptr && costs.data != nullptr) {
    for (int32_t j = 0; j < costs.dim1; ++j) {
      for (int32_t i = 0; i < costs.dim0; ++i) numbers(i, j) = costs(i, j);
    }
  }
  return FindPath(numbers, path, weight, startX, startY, goalX, goalY);
}

}  // namespace kvn
