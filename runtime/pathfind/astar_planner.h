// AStarPlanner: best-first search over the configured grid, ordered by a weighted blend of the
// path cost so far and the Manhattan distance to the goal.
#pragma once

#include "runtime/pathfind/planner.h"

namespace kvn {

class AStarPlanner : public Planner {
 public:
  // Cost factor of a diagonal step when the configuration asks for one.
  static constexpr float kDiagonalFactor = 1.4142137f;

  void Start() override;
  bool Search() override;

 private:
  // The search over one set of neighbour steps.
  template <const auto& kSteps>
  bool SearchOver();
};

}  // namespace kvn
