// Script values against the standard library on the same work: appending to and concatenating
// RtString against std::string, and bounds-tested RtArray access against std::vector indexing.
// After the benchmarks a table shows both CPU times per iteration (the median of the repetitions
// with --benchmark_repetitions), their ratio (ours / standard) and the ratio aimed at.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "runtime/values/rt_array.h"
#include "runtime/values/rt_string.h"

namespace {

using kvn::RtString;

constexpr int kPieces = 512;
const char* const kPiece = "piece-8.";

// Builds a 4 KB text from 8-byte pieces and single characters.
void AppendRtString(benchmark::State& state) {
  for (auto _ : state) {
    RtString text;
    for (int i = 0; i < kPieces; ++i) {
      text += kPiece;
      text += ',';
    }
    benchmark::DoNotOptimize(text.data);
  }
}
BENCHMARK(AppendRtString);

void AppendStdString(benchmark::State& state) {
  for (auto _ : state) {
    std::string text;
    for (int i = 0; i < kPieces; ++i) {
      text += kPiece;
      text += ',';
    }
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(AppendStdString);

// A HUD line as the game builds it: texts joined with integers.
void ConcatRtString(benchmark::State& state) {
  const RtString label("SCORE ");
  int32_t score = 0;
  for (auto _ : state) {
    RtString line = label + score + " LIVES " + (score & 3) + " LEVEL " + (score >> 4);
    benchmark::DoNotOptimize(line.data);
    ++score;
  }
}
BENCHMARK(ConcatRtString);

void ConcatStdString(benchmark::State& state) {
  const std::string label("SCORE ");
  int32_t score = 0;
  for (auto _ : state) {
    std::string line =
        label + std::to_string(score) + " LIVES " + std::to_string(score & 3) + " LEVEL " + std::to_string(score >> 4);
    benchmark::DoNotOptimize(line.data());
    ++score;
  }
}
BENCHMARK(ConcatStdString);

// A pass over a 20 by 15 grid of numbers, as the game walks its tile map.
constexpr int kWidth = 20;
constexpr int kHeight = 15;

void GridRtArray(benchmark::State& state) {
  kvn::RtArray<double> grid;
  kvn::DimArray(grid, kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) grid(x, y) = x + y;
  }
  for (auto _ : state) {
    double sum = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) sum += grid(x, y);
    }
    double result = sum;  // sum itself stays unescaped, so it can live in a register
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(GridRtArray);

void GridStdVector(benchmark::State& state) {
  std::vector<double> grid(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) grid[static_cast<size_t>(x + y * kWidth)] = x + y;
  }
  for (auto _ : state) {
    double sum = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) sum += grid[static_cast<size_t>(x + y * kWidth)];
    }
    double result = sum;  // sum itself stays unescaped, so it can live in a register
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(GridStdVector);

// Number indices, as script code passes them: truncated toward zero on every access.
void GridRtArrayNumberIndices(benchmark::State& state) {
  kvn::RtArray<double> grid;
  kvn::DimArray(grid, kWidth, kHeight);
  for (auto _ : state) {
    double sum = 0;
    for (double y = 0; y < kHeight; ++y) {
      for (double x = 0; x < kWidth; ++x) sum += grid(x, y);
    }
    double result = sum;  // sum itself stays unescaped, so it can live in a register
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(GridRtArrayNumberIndices);

// Keeps each benchmark's CPU time per iteration for the comparison table, the median when it was
// repeated: on a shared machine CPU time varies less than the wall-clock time.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) nanoseconds[run.run_name.str()] = run.GetAdjustedCPUTime();
    }
  }
  std::map<std::string, double> nanoseconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  struct Pair {
    const char* work;
    const char* ours;
    const char* standard;
    const char* target;  // the ratio aimed at, "-" where there is none
  };
  const Pair pairs[] = {
      {"append 4 KB", "AppendRtString", "AppendStdString", "<= 2"},
      {"concatenate a HUD line", "ConcatRtString", "ConcatStdString", "<= 1.2"},
      {"20x15 grid pass, int indices", "GridRtArray", "GridStdVector", "<= 1.5"},
      {"20x15 grid pass, number indices", "GridRtArrayNumberIndices", "GridStdVector", "<= 2.5"},
  };
  std::printf("\n%-34s %14s %14s %8s %8s\n", "work", "ours (ns)", "std (ns)", "ratio", "target");
  for (const Pair& pair : pairs) {
    const auto ours = reporter.nanoseconds.find(pair.ours);
    const auto standard = reporter.nanoseconds.find(pair.standard);
    if (ours == reporter.nanoseconds.end() || standard == reporter.nanoseconds.end()) continue;
    std::printf("%-34s %14.1f %14.1f %8.2f %8s\n", pair.work, ours->second, standard->second,
                ours->second / standard->second, pair.target);
  }
  return 0;
}
