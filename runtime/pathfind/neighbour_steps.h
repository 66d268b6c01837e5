// The order in which the planner visits a cell's neighbours. Among paths of equal cost, it decides
// which one a search returns.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kvn {

struct NeighbourStep {
  int32_t dx;
  int32_t dy;
  bool diagonal;
};

inline constexpr NeighbourStep kNeighbourSteps[] = {
    {-1, -1, true}, {0, -1, false}, {1, -1, true}, {1, 0, false},
    {-1, 0, false}, {-1, 1, true},  {0, 1, false}, {1, 1, true},
};

// The same order without the diagonal steps.
inline constexpr std::array<NeighbourStep, 4> kSideSteps = [] {
  std::array<NeighbourStep, 4> sides{};
  size_t n = 0;
  for (const NeighbourStep& step : kNeighbourSteps) {
    if (!step.diagonal) sides[n++] = step;
  }
  return sides;
}();

}  // namespace kvn
