// The floor under bench/peer_frame.sh's figures: the platform layer alone (SDL, the X server, the
// OpenGL driver and the runtime's 640x480 picture) opening the game's window and context and showing
// cleared frames at 30 per second, with nothing of the runtime above it (no textures, fonts, sounds
// or tables). Prints the lines that bench_peer_frame prints, for the same figures.
// Usage: bench_gl_floor FRAMES
#include <GL/gl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_support.h"
#include "runtime/platform/platform.h"

namespace {

constexpr int kWarmUpFrames = 30;
constexpr int kMemoryFrame = 60;
constexpr int64_t kFrameMicros = 1000000 / 30;

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc == 2 ? std::atoi(argv[1]) : 0;
  if (frames <= kMemoryFrame) {
    std::fprintf(stderr, "usage: %s FRAMES (more than %d)\n", argv[0], kMemoryFrame);
    return 2;
  }
  namespace platform = kvn::platform;
  if (!platform::InitProcess(1, argv) || !platform::InitVideo()) return 1;
  platform::Window* window = platform::CreateWindow("Kelvane", 640, 480, 0);
  if (window == nullptr) return 1;
  platform::GLContext context = platform::CreateGLContext(window);
  if (context == nullptr || !platform::MakeCurrent(window, context)) return 1;
  platform::ShowWindow(window);
  glClearColor(0, 0, 0, 1);

  std::vector<double> errors;
  long userStart = 0, systemStart = 0;
  int64_t deadline = platform::CounterValue();
  for (int frame = 0; frame < frames; ++frame) {
    glClear(GL_COLOR_BUFFER_BIT);
    platform::SwapBuffers(window);
    platform::Event event;
    while (platform::PollEvent(&event)) {
    }
    platform::SleepUntil(deadline);
    const int64_t now = platform::CounterValue();
    if (frame == 0) std::printf("first-frame\n");
    if (frame == kMemoryFrame) std::printf("rss-anon-kb %ld\n", bench::RssAnonKb());
    if (frame == kWarmUpFrames - 1) bench::ProcessTicks(&userStart, &systemStart);
    if (frame >= kWarmUpFrames) errors.push_back(std::fabs(static_cast<double>(now - deadline)) / 1000.0);
    std::fflush(stdout);
    deadline = now <= deadline + kFrameMicros ? deadline + kFrameMicros : now + kFrameMicros;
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
  platform::ExitProcess(0);
}
