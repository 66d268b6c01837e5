// The A* search: expands the open node of lowest f, reopens closed cells that a cheaper path
// reaches, and stops at the goal or when nothing is left to expand.
#include "runtime/pathfind/astar_planner.h"

#include <cstdlib>

#include "runtime/pathfind/neighbour_steps.h"

namespace kvn {

void AStarPlanner::Start() {
  Planner::Start();
  Node* start = grid_ ? pool_.TakeNode() : nullptr;
  if (!start) return;  // not configured: there is nothing to search
  start->x = config_.startX;
  start->y = config_.startY;
  OpenInsert(start);  // alone in the list, so its f is never compared
}

bool AStarPlanner::Search() {
  if (finished_) return true;
  return config_.diagonalMoves == 1 ? SearchOver<kNeighbourSteps>() : SearchOver<kSideSteps>();
}

// The steps are known when this is compiled: each neighbour's bounds test is the one its step
// needs, and the loop over them is unrolled.
template <const auto& kSteps>
bool AStarPlanner::SearchOver() {
  const float factor = config_.diagonalFactor == 1 ? kDiagonalFactor : 1.0f;
  const float weight = config_.weight;
  const int32_t width = config_.width;
  const int32_t height = config_.height;
  const int32_t goalX = config_.goalX;
  const int32_t goalY = config_.goalY;
  const float* grid = grid_.get();
  while (Node* current = OpenTakeNext()) {
    if (current->x == goalX && current->y == goalY) {
      closed_.InsertNode(current);
      result_ = current;
      finished_ = true;
      return true;
    }
    bool ranShort = false;
#pragma GCC unroll 8
    for (const NeighbourStep& step : kSteps) {
      const int32_t nx = current->x + step.dx;
      const int32_t ny = current->y + step.dy;
      if ((step.dx < 0 && nx < 0) || (step.dx > 0 && nx >= width) || (step.dy < 0 && ny < 0) ||
          (step.dy > 0 && ny >= height))
        continue;
      const int32_t cell = ny * width + nx;
      const float enter = grid[cell];
      if (enter < 0.0f) continue;  // blocked: every open cell costs 1 or more
      const float g = current->g + (step.diagonal ? enter * factor : enter);

      Node* node = NodeAt(cell);
      if (node) {
        if (node->g <= g) continue;
        if (NodeHashTable::Contains(node)) {  // closed: reopen it
          if ((ranShort = OpenIsFull())) break;
          NodeCursor cursor;
          closed_.FindNode(nx, ny, cursor);
          closed_.RemoveFoundNode(cursor);
        } else {
          OpenErase(node);
        }
      } else {
        if ((ranShort = OpenIsFull() || !(node = pool_.TakeNode()))) break;
        node->x = nx;
        node->y = ny;
      }
      const int64_t h = std::llabs(int64_t{goalX} - nx) + std::llabs(int64_t{goalY} - ny);
      node->parent = current;
      node->g = g;
      node->f = (static_cast<float>(h) - g) * weight + g;
      OpenInsert(node);
    }
    closed_.InsertNode(current);
    if (ranShort) {  // a configuration smaller than the grid: no path rather than a wrong one
      finished_ = true;
      return false;
    }
  }
  finished_ = true;
  return true;
}

}  // namespace kvn
