// The floor under bench/peer_frame.sh's figures: the platform layer alone (SDL, the X server, the
// OpenGL driver and the runtime's 640x480 picture) opening the game's window and context and showing
// cleared frames at 30 per second, with nothing of the runtime above it (no textures, fonts, sounds
// or tables). Prints the lines that bench_peer_frame prints, for the same figures.
// Usage: bench_gl_floor FRAMES
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

#include "bench/bench_support.h"
#include "runtime/platform/platform.h"

namespace {

constexpr int kMemoryFrame = bench::FrameFigures::kMemoryFrame;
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
  platform::Window* window = platform::OpenWindow("Kelvane", 640, 480, 0);
  if (window == nullptr) return 1;
  platform::GLContext context = platform::CreateGLContext(window);
  if (context == nullptr || !platform::MakeCurrent(window, context)) return 1;
  platform::ShowWindow(window);
  glClearColor(0, 0, 0, 1);

  bench::FrameFigures figures;
  int64_t deadline = platform::CounterValue();
  for (int frame = 0; frame < frames; ++frame) {
    glClear(GL_COLOR_BUFFER_BIT);
    platform::SwapBuffers(window);
    platform::Event event;
    while (platform::PollEvent(&event)) {
    }
    platform::SleepUntil(deadline);
    const int64_t now = platform::CounterValue();
    figures.Record(frame, static_cast<double>(now - deadline) / 1000.0);
    deadline = now <= deadline + kFrameMicros ? deadline + kFrameMicros : now + kFrameMicros;
  }
  figures.Print();
  platform::ExitProcess(0);
}
