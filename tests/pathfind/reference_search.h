// A deliberately plain A* written straight from the planner's rules: nodes in a growing store, the
// open list as a sorted vector scanned from the back, the closed set looked up by cell. Tests
// compare the planner with it path for path; it also counts the reopenings it performs.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <utility>
#include <vector>

namespace kvn::test {

// Field for field the planner's configuration; any cost of 0 or below marks a blocked cell.
struct ReferenceQuery {
  int width = 0;
  int height = 0;
  std::vector<double> costs;  // cell (x, y) at y * width + x; all moderate, positive or not
  int startX = 0, startY = 0, goalX = 0, goalY = 0;
  float weight = 0.5f;  // already within 0 ... 1
  bool diagonalMoves = false;
  bool diagonalFactor = true;
};

struct ReferenceOutcome {
  bool found = false;
  std::vector<std::pair<int, int>> path;  // start first
  float cost = -1.0f;
  unsigned openCount = 0;
  unsigned closedCount = 0;
  int reopenings = 0;
};

// Turns each cost into float first, marks 0 or below as -1 (blocked), then maps open cells into
// (1, 2] by dividing by the largest and adding 1: costs {10, 5, 0} give {2, 1.5, -1}.
inline std::vector<float> ReferenceGrid(const std::vector<double>& costs) {
  std::vector<float> grid(costs.size());
  float largest = 0.0f;
  for (size_t i = 0; i < costs.size(); ++i) {
    const float v = static_cast<float>(costs[i]);
    grid[i] = v <= 0.0f ? -1.0f : v;
    if (v > largest) largest = v;
  }
  for (float& v : grid) {
    if (v > 0.0f) v = v / largest + 1.0f;
  }
  return grid;
}

inline ReferenceOutcome ReferenceSearch(const ReferenceQuery& q) {
  struct RefNode {
    RefNode* parent;
    int x, y;
    float f, g;
  };
  const std::vector<float> grid = ReferenceGrid(q.costs);
  std::deque<RefNode> store;
  std::vector<RefNode*> open;  // front: highest f
  std::map<std::pair<int, int>, RefNode*> closed;
  ReferenceOutcome out;

  // Binary search for the first entry whose f is no higher than n's, so the vector stays sorted
  // with f falling towards the back. A new node lands ahead of older equal-f nodes, so among equal
  // f the earliest inserted sits nearest the back and is popped first.
  const auto insert = [&](RefNode* n) {
    size_t lo = 0, hi = open.size();
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (open[mid]->f <= n->f) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    open.insert(open.begin() + static_cast<std::ptrdiff_t>(lo), n);
  };

  store.push_back({nullptr, q.startX, q.startY, 0.0f, 0.0f});
  open.push_back(&store.back());
  const float factor = q.diagonalFactor ? 1.4142137f : 1.0f;
  // Each row is dx, dy and a diagonal flag; this fixed order decides insertion order and so how
  // ties break.
  static const int kSteps[8][3] = {{-1, -1, 1}, {0, -1, 0}, {1, -1, 1}, {1, 0, 0},
                                   {-1, 0, 0},  {-1, 1, 1}, {0, 1, 0},  {1, 1, 1}};
  while (!open.empty()) {
    RefNode* cur = open.back();
    open.pop_back();
    // The goal counts as found only when popped, not when generated, and is added to closed so the
    // closed count includes it.
    if (cur->x == q.goalX && cur->y == q.goalY) {
      closed[{cur->x, cur->y}] = cur;
      out.found = true;
      out.cost = cur->g;
      for (RefNode* n = cur; n; n = n->parent) out.path.insert(out.path.begin(), {n->x, n->y});
      break;
    }
    for (const auto& s : kSteps) {
      if (s[2] && !q.diagonalMoves) continue;
      const int nx = cur->x + s[0], ny = cur->y + s[1];
      if (nx < 0 || nx >= q.width || ny < 0 || ny >= q.height) continue;
      const float enter = grid[static_cast<size_t>(ny * q.width + nx)];
      // Blocked cells are never entered; the start is never tested, so a search may leave a
      // blocked start.
      if (enter == -1.0f) continue;
      const float g = cur->g + (s[2] ? enter * factor : enter);
      const int h = std::abs(q.goalX - nx) + std::abs(q.goalY - ny);
      // f = h·w + g·(1 − w): weight 0 orders by g alone, weight 1 by distance alone; h 3, g 2, w
      // 0.5 give 2.5.
      const float f = (static_cast<float>(h) - g) * q.weight + g;
      if (auto c = closed.find({nx, ny}); c != closed.end()) {
        // Only a strictly lower g reopens a closed cell; an equal g keeps the first parent.
        if (c->second->g <= g) continue;
        RefNode* n = c->second;
        closed.erase(c);
        n->parent = cur;
        n->g = g;
        n->f = f;
        insert(n);
        ++out.reopenings;
        continue;
      }
      // Linear scan from the back for an open node on the same cell.
      size_t i = open.size();
      while (i > 0 && !(open[i - 1]->x == nx && open[i - 1]->y == ny)) --i;
      if (i > 0) {
        RefNode* n = open[i - 1];
        if (n->g <= g) continue;
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i - 1));
        n->parent = cur;
        n->g = g;
        n->f = f;
        insert(n);
        continue;
      }
      // A deque keeps pointers to earlier nodes valid as the store grows.
      store.push_back({cur, nx, ny, f, g});
      insert(&store.back());
    }
    closed[{cur->x, cur->y}] = cur;
  }
  // Open holds the nodes never expanded; both counts are taken after the loop, whether or not the
  // goal was found.
  out.openCount = static_cast<unsigned>(open.size());
  out.closedCount = static_cast<unsigned>(closed.size());
  return out;
}

}  // namespace kvn::test
