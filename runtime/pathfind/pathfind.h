/// Path finding: FindPath, an A* search over a grid of cell costs that writes the path, start first,
/// as (x, y) rows of a path array.
#pragma once

#include <cstdint>

#include "runtime/values/values.h"

namespace kvn {

// costs is indexed [x][y]; a cost of 0 or below blocks a cell. Steps go to the four side
// neighbours only; weight (clamped to 0 ... 1) blends the path cost so far (0) with the distance
// left (1). Returns the number of points written, path(i, 0) = x and path(i, 1) = y. Returns 0 and
// leaves path as it was when start or goal lie outside the array, they are the same cell or no cell
// is open; returns 0 with path emptied when the goal cannot be reached.
/// Finds a path over number costs into an integer path array: the number of points, or 0 (no error code) for none.
int32_t FindPath(const RtArray<double>& costs, RtArray<int32_t>& path, double weight, int32_t startX, int32_t startY,
                 int32_t goalX, int32_t goalY);

/// FindPath into a number path array, which every failure leaves emptied.
int32_t FindPath(const RtArray<double>& costs, RtArray<double>& path, double weight, int32_t startX, int32_t startY,
                 int32_t goalX, int32_t goalY);

/// FindPath over integer costs.
int32_t FindPath(const RtArray<int32_t>& costs, RtArray<int32_t>& path, double weight, int32_t startX, int32_t startY,
                 int32_t goalX, int32_t goalY);

}  // namespace kvn
