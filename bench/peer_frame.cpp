// Zorvik's side of bench/peer_frame.sh: the game's own start-up in a real window, then one of its
// screens (the title, or play with 32 penguins) drawn by the game's own code at 30 frames per second.
// Prints one line per figure for the script: the first frame, processor time and deadline errors of
// the measured frames, and the anonymous resident memory at a fixed frame.
// Usage: bench_peer_frame title|play FRAMES (run from the build folder's bench/, beside ../Media)
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "game/game_state.h"
#include "game/program.h"
#include "game/title_screen.h"
#include "runtime/app/engine.h"
#include "runtime/app/entry.h"
#include "runtime/app/frame.h"
#include "runtime/base/clock.h"
#include "runtime/platform/platform.h"

namespace {

constexpr int kWarmUpFrames = 30;  // not measured: textures settle, the schedule starts
constexpr int kMemoryFrame = 60;   // counted from the first frame of the screen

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
  setenv("ZORVIK_HISCORE_HOST", "127.0.0.1", 1);
  setenv("ZORVIK_HISCORE_PORT", "9", 1);  // discard port: nothing answers on the loopback interface
  if (!kvn::platform::InitProcess(1, argv)) return 1;
  zorvik::SetProjectSettings();
  kvn::RuntimeStartup(1, "AORB09_Zorvik");
  if (kvn::Engine == nullptr || kvn::Engine->window == nullptr) {
    std::fprintf(stderr, "no window\n");
    return 1;
  }
  if (chdir((kvn::ExecutableFolder() + "/..").c_str()) != 0) return 1;
  zorvik::StartUp();
  if (play) {
    bench::SetUpBusiestLevel();
  } else {
    zorvik::GameState = zorvik::kStateTitle;
  }
  void (*drawFrame)(int) = play ? bench::PlayBusiestFrame : TitleFrame;

  std::vector<double> errors;
  long userStart = 0, systemStart = 0;
  for (int frame = 0; frame < frames; ++frame) {
    drawFrame(frame);
    const double deadline = kvn::Engine->nextFrameTimeMs;
    kvn::PresentFrame();
    const double now = kvn::TimerMs();
    if (frame == 0) std::printf("first-frame\n");  // the script notes the time it reads this
    if (frame == kMemoryFrame) std::printf("rss-anon-kb %ld\n", bench::RssAnonKb());
    if (frame == kWarmUpFrames - 1) bench::ProcessTicks(&userStart, &systemStart);
    if (frame >= kWarmUpFrames) errors.push_back(std::fabs(now - deadline));
    std::fflush(stdout);
  }
  long userEnd = 0, systemEnd = 0;
  bench::ProcessTicks(&userEnd, &systemEnd);
  const double tick = 1.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
  std::printf("cpu-seconds %d %.3f %.3f\n", frames - kWarmUpFrames, static_cast<double>(userEnd - userStart) * tick,
              static_cast<double>(systemEnd - systemStart) * tick);
  std::printf("deadline-errors-ms");
  for (const double error : errors) std::printf(" %.3f", error);
  std::printf("\n");
  std::fflush(stdout);
  kvn::platform::ExitProcess(0);
}
