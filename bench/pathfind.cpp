// FindPath against a plain binary-heap A* (std::priority_queue) on the same grids: open and
// 30%-blocked squares of 64, 256 and 1024 cells a side, corner to corner. The benchmark runs time
// each search on its own; the table at the end takes the two in turn and prints their times and
// ratio; the target is at most 1 on every grid.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "runtime/pathfind/find_path.h"

namespace {

struct Grid {
  int side = 0;
  kvn::RtArray<double> costs;  // costs(x, y); 0 blocks
};

// The textbook form: a heap of (f, cell) with stale entries skipped, g and parent per cell, the
// same cost normalisation and Manhattan estimate, f = g + h (the order of weight 0.5).
std::vector<std::pair<int, int>> HeapAStar(const kvn::RtArray<double>& costs, int sx, int sy, int gx, int gy) {
  const int w = costs.dim0;
  const int h = costs.dim1;
  const size_t cells = static_cast<size_t>(w) * h;
  std::vector<float> enter(cells);
  float largest = 0.0f;
  for (size_t i = 0; i < cells; ++i) {
    enter[i] = costs.data[i] > 0 ? static_cast<float>(costs.data[i]) : -1.0f;
    largest = std::max(largest, enter[i]);
  }
  for (float& v : enter) {
    if (v > 0) v = v / largest + 1.0f;
  }
  std::vector<float> g(cells, INFINITY);
  std::vector<int> parent(cells, -1);
  std::vector<char> closed(cells, 0);
  using Entry = std::pair<float, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
  const int start = sy * w + sx;
  const int goal = gy * w + gx;
  g[start] = 0;
  open.push({0.0f, start});
  static const int kSteps[4][2] = {{0, -1}, {1, 0}, {-1, 0}, {0, 1}};
  while (!open.empty()) {
    const int cur = open.top().second;
    open.pop();
    if (closed[cur]) continue;
    closed[cur] = 1;
    if (cur == goal) break;
    const int cx = cur % w;
    const int cy = cur / w;
    for (const auto& s : kSteps) {
      const int nx = cx + s[0];
      const int ny = cy + s[1];
      if (nx < 0 || nx >= w || ny < 0 || ny >= h) continue;
      const int n = ny * w + nx;
      if (enter[n] < 0 || closed[n]) continue;
      const float ng = g[cur] + enter[n];
      if (ng >= g[n]) continue;
      g[n] = ng;
      parent[n] = cur;
      open.push({ng + static_cast<float>(std::abs(gx - nx) + std::abs(gy - ny)), n});
    }
  }
  std::vector<std::pair<int, int>> path;
  if (!closed[goal]) return path;
  for (int c = goal; c != -1; c = parent[c]) path.emplace_back(c % w, c / w);
  return {path.rbegin(), path.rend()};
}

Grid MakeGrid(int side, int blockedPercent) {
  Grid grid;
  grid.side = side;
  for (unsigned seed = 1;; ++seed) {
    std::mt19937 rng(seed);
    kvn::DimArray(grid.costs, side, side);
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) grid.costs(x, y) = static_cast<int>(rng() % 100) < blockedPercent ? 0.0 : 1.0;
    }
    grid.costs(0, 0) = grid.costs(side - 1, side - 1) = 1.0;
    if (!HeapAStar(grid.costs, 0, 0, side - 1, side - 1).empty()) return grid;  // corners connected
  }
}

void BM_FindPath(benchmark::State& state, const Grid* grid) {
  kvn::RtArray<int32_t> path;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kvn::FindPath(grid->costs, path, 0.5, 0, 0, grid->side - 1, grid->side - 1));
  }
  state.counters["points"] = path.dim0;
}

void BM_HeapAStar(benchmark::State& state, const Grid* grid) {
  size_t points = 0;
  for (auto _ : state) {
    auto path = HeapAStar(grid->costs, 0, 0, grid->side - 1, grid->side - 1);
    points = path.size();
    benchmark::DoNotOptimize(path.data());
  }
  state.counters["points"] = static_cast<double>(points);
}

double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The figures of the table: the two searches taken in turn, call for call, for about two seconds of
// each grid (at least 9 calls each), and the median of each one's calls in thread CPU time. Taken in
// turn, a busy spell of this shared machine falls on both alike; the medians leave its peaks out.
struct Figures {
  double findPathMs = 0;
  double heapMs = 0;
};

Figures Interleaved(const Grid& grid) {
  const int last = grid.side - 1;
  kvn::RtArray<int32_t> path;
  std::vector<double> ours;
  std::vector<double> heap;
  double spent = 0;
  const auto timed = [](const auto& search) {
    const double start = ThreadCpuMs();
    search();
    return ThreadCpuMs() - start;
  };
  const auto findPath = [&] { benchmark::DoNotOptimize(kvn::FindPath(grid.costs, path, 0.5, 0, 0, last, last)); };
  const auto heapAStar = [&] { benchmark::DoNotOptimize(HeapAStar(grid.costs, 0, 0, last, last).size()); };
  while (ours.size() < 9 || spent < 2000) {
    // Each goes first every other time, so that neither always meets what the other left behind.
    if (ours.size() % 2 == 0) {
      ours.push_back(timed(findPath));
      heap.push_back(timed(heapAStar));
    } else {
      heap.push_back(timed(heapAStar));
      ours.push_back(timed(findPath));
    }
    spent += ours.back() + heap.back();
  }
  return {Median(ours), Median(heap)};
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  struct Kind {
    const char* name;
    int blockedPercent;
  };
  const Kind kinds[] = {{"open", 0}, {"blocked30", 30}};
  const int sides[] = {64, 256, 1024};
  std::vector<Grid> grids;
  grids.reserve(6);
  std::vector<std::string> labels;
  for (const Kind& kind : kinds) {
    for (int side : sides) {
      grids.push_back(MakeGrid(side, kind.blockedPercent));
      const std::string label = std::string(kind.name) + "/" + std::to_string(side);
      labels.push_back(label);
      benchmark::RegisterBenchmark(("FindPath/" + label).c_str(), BM_FindPath, &grids.back())
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("HeapAStar/" + label).c_str(), BM_HeapAStar, &grids.back())
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::printf("\ntaken in turn, median thread CPU time a call\n%-16s %16s %16s %8s\n", "grid", "FindPath ms",
              "heap A* ms", "ratio");
  for (size_t i = 0; i < grids.size(); ++i) {
    const Figures figures = Interleaved(grids[i]);
    std::printf("%-16s %16.3f %16.3f %8.2f\n", labels[i].c_str(), figures.findPathMs, figures.heapMs,
                figures.findPathMs / figures.heapMs);
  }
  return 0;
}
