// Processor time of one frame of play at its busiest: 32 penguins (level 29) on the delivered map,
// the whole update of a frame, RenderGame and glFinish, against the 33.3 ms budget of a frame at
// 30 frames per second. Timed in processor time of the whole process (the software renderer draws
// on threads of its own). Runs from the build folder: the game's start-up loads build/Media.
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "game/game_state.h"
#include "game/gameplay.h"
#include "game/level_setup.h"
#include "game/program.h"
#include "game/rendering.h"
#include "runtime/app/engine.h"
#include "runtime/app/entry.h"
#include "runtime/app/settings.h"
#include "runtime/platform/platform.h"
#include "runtime/values/rt_math.h"

namespace {

constexpr double kBudgetMs = 1000.0 / 30;

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void SetUpBusiestLevel() {
  zorvik::PlayerScore = 0;
  zorvik::Level = 29;
  zorvik::Lives = 2;
  zorvik::SoundOn = 0;
  zorvik::InitBones();
  zorvik::PlaceDogFishAndPenguins();
}

// One frame of play without its frame wait: keys, every update step, the picture, glFinish. The
// dog is sent a new way every 16 frames; a finished attempt or level starts again.
void PlayOneFrame(int frame) {
  using namespace zorvik;
  if (frame % 16 == 0) QueuedDirection = kvn::RandomInt(3);
  ReadMoveKeys();
  DropFish();
  DogContacts();
  MoveDog();
  MovePenguins();
  RenderGame();
  glFinish();
  if (GameState != kStatePlaying || LevelComplete == 1) {
    LevelComplete = 0;
    SetUpBusiestLevel();
  }
}

void BM_PlayFrame32Penguins(benchmark::State& state) {
  int frame = 0;
  for (auto _ : state) {
    const double start = ProcessCpuSeconds();
    PlayOneFrame(frame++);
    state.SetIterationTime(ProcessCpuSeconds() - start);
  }
}
BENCHMARK(BM_PlayFrame32Penguins)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("KVN_HEADLESS", "1", 1);
  unsetenv("KVN_SCRIPT");
  setenv("ZORVIK_HISCORE_HOST", "127.0.0.1", 1);
  setenv("ZORVIK_HISCORE_PORT", "9", 1);  // discard port: nothing answers on the loopback interface
  char name[] = "bench_game_frame";
  char* args[] = {name, nullptr};
  if (!kvn::platform::InitProcess(1, args)) return 1;
  zorvik::SetProjectSettings();
  kvn::RuntimeStartup(1, "AORB09_Zorvik");
  if (kvn::Engine == nullptr || kvn::Engine->window == nullptr) {
    std::fprintf(stderr, "no window\n");
    return 1;
  }
  // The benchmark lives in bench/ of the build folder, beside which the game's Media folder is.
  if (chdir((kvn::ExecutableFolder() + "/..").c_str()) != 0) return 1;
  zorvik::StartUp();
  SetUpBusiestLevel();

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  constexpr int kFrames = 300;
  const double start = ProcessCpuSeconds();
  for (int i = 0; i < kFrames; ++i) PlayOneFrame(i);
  const double perFrameMs = (ProcessCpuSeconds() - start) * 1000 / kFrames;
  std::printf("\nFrame of play with %d penguins (update, RenderGame, glFinish)\n",
              static_cast<int>(zorvik::PenguinCount));
  std::printf("  processor time per frame  %8.3f ms\n", perFrameMs);
  std::printf("  frame budget at 30 fps    %8.3f ms\n", kBudgetMs);
  std::printf("  share of the budget       %8.1f %%\n", 100 * perFrameMs / kBudgetMs);
  benchmark::Shutdown();
  return 0;
}
