// Processor time of one frame of play at its busiest: 32 penguins (level 29) on the delivered map,
// the whole update of a frame, RenderGame and glFinish, against the 33.3 ms budget of a frame at
// 30 frames per second. Timed in processor time of the whole process (the software renderer draws
// on threads of its own). Runs from the build folder: the game's start-up loads build/Media.
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>

#include "bench/bench_support.h"
#include "game/game_state.h"

namespace {

constexpr double kBudgetMs = 1000.0 / 30;

// One frame of play without its frame wait, its picture finished (glFinish).
void PlayOneFrame(int frame) {
  bench::PlayBusiestFrame(frame);
  glFinish();
}

void BM_PlayFrame32Penguins(benchmark::State& state) {
  int frame = 0;
  for (auto _ : state) {
    const double start = bench::ProcessCpuSeconds();
    PlayOneFrame(frame++);
    state.SetIterationTime(bench::ProcessCpuSeconds() - start);
  }
}
BENCHMARK(BM_PlayFrame32Penguins)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("KVN_HEADLESS", "1", 1);
  unsetenv("KVN_SCRIPT");
  char name[] = "bench_game_frame";
  if (!bench::StartGame(name)) return 1;
  bench::SetUpBusiestLevel();

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  constexpr int kFrames = 300;
  const double start = bench::ProcessCpuSeconds();
  for (int i = 0; i < kFrames; ++i) PlayOneFrame(i);
  const double perFrameMs = (bench::ProcessCpuSeconds() - start) * 1000 / kFrames;
  std::printf("\nFrame of play with %d penguins (update, RenderGame, glFinish)\n",
              static_cast<int>(zorvik::PenguinCount));
  std::printf("  processor time per frame  %8.3f ms\n", perFrameMs);
  std::printf("  frame budget at 30 fps    %8.3f ms\n", kBudgetMs);
  std::printf("  share of the budget       %8.1f %%\n", 100 * perFrameMs / kBudgetMs);
  benchmark::Shutdown();
  return 0;
}
