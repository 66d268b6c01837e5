// Zorvik's side of bench/peer_frame.sh: the game's own start-up in a real window, then one of its
// screens (the title, or play with 32 penguins) drawn by the game's own code at 30 frames per second.
// Prints one line per figure for the script: the first frame, processor time and deadline errors of
// the measured frames, and the anonymous resident memory at a fixed frame.
// Usage: bench_peer_frame title|play FRAMES (run from the build folder's bench/, beside ../Media)
#include <stdlib.h>

#include <cstdio>
#include <cstring>

#include "bench/bench_support.h"
#include "game/game_state.h"
#include "game/title_screen.h"
#include "runtime/app/engine.h"
#include "runtime/app/frame.h"
#include "runtime/base/clock.h"
#include "runtime/platform/platform.h"

namespace {

constexpr int kMemoryFrame = bench::FrameFigures::kMemoryFrame;

// The body of the title screen's loop.
void TitleFrame(int) {
  zorvik::TitleKeys();
  zorvik::PaintTitle();
}

}  // namespace

int main(int argc, char** argv) {
  const bool play = argc == 3 && std::strcmp(argv[1], "play") == 0;
  const int frames = argc == 3 ? std::atoi(argv[2]) : 0;
  if (argc != 3 || (!play && std::strcmp(argv[1], "title") != 0) || frames <= kMemoryFrame) {
    std::fprintf(stderr, "usage: %s title|play FRAMES (more than %d)\n", argv[0], kMemoryFrame);
    return 2;
  }
  if (!bench::StartGame(argv[0])) return 1;
  if (play) {
    bench::SetUpBusiestLevel();
  } else {
    zorvik::GameState = zorvik::kStateTitle;
  }
  void (*drawFrame)(int) = play ? bench::PlayBusiestFrame : TitleFrame;

  bench::FrameFigures figures;
  for (int frame = 0; frame < frames; ++frame) {
    drawFrame(frame);
    const double deadline = kvn::Engine()->nextFrameTimeMs;
    kvn::PresentFrame();
    figures.Record(frame, kvn::TimerMs() - deadline);
  }
  figures.Print();
  kvn::platform::ExitProcess(0);
}
