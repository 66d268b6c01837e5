// Frame pacing: runs the real frame loop (real clock, headless window) for 300 frames at 30 frames
// per second and prints how far each frame's wait ended from its deadline (p50, p99, max) and the
// processor time each idle frame costs. Targets: p99 within 1 ms, an idle frame under 10% of 33.3 ms.
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "bench/bench_support.h"
#include "game/program.h"
#include "runtime/app/engine.h"
#include "runtime/app/entry.h"
#include "runtime/app/frame.h"
#include "runtime/app/settings.h"
#include "runtime/base/clock.h"
#include "runtime/platform/platform.h"

namespace {

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const size_t index =
      std::min(values.size() - 1, static_cast<size_t>(std::ceil(p * static_cast<double>(values.size())) - 1));
  return values[index];
}

}  // namespace

int main(int argc, char** argv) {
  setenv("KVN_HEADLESS", "1", 1);
  setenv("KVN_REAL_CLOCK", "1", 1);
  unsetenv("KVN_SCRIPT");
  if (!kvn::platform::InitProcess(argc, argv)) return 1;
  zorvik::SetProjectSettings();
  kvn::RuntimeStartup(1, kvn::AppId());
  kvn::SetFrameLimit(30);

  constexpr int kFrames = 300;
  std::vector<double> errors;
  kvn::PresentFrame();  // the schedule starts from the first frame
  const double cpuStart = bench::ProcessCpuSeconds() * 1e3;
  const double wallStart = kvn::TimerMs();
  for (int i = 0; i < kFrames; ++i) {
    const double deadline = kvn::Engine()->nextFrameTimeMs;
    kvn::PresentFrame();
    errors.push_back(std::fabs(kvn::TimerMs() - deadline));
  }
  const double cpuPerFrame = (bench::ProcessCpuSeconds() * 1e3 - cpuStart) / kFrames;
  const double wallPerFrame = (kvn::TimerMs() - wallStart) / kFrames;
  const double budget = 1000.0 / 30;

  std::printf("frames: %d at 30 per second (budget %.2f ms, measured %.2f ms a frame)\n", kFrames, budget,
              wallPerFrame);
  std::printf("deadline error: p50 %.3f ms, p99 %.3f ms, max %.3f ms (target p99 <= 1 ms)\n", Percentile(errors, 0.50),
              Percentile(errors, 0.99), *std::max_element(errors.begin(), errors.end()));
  std::printf("processor time: %.3f ms a frame = %.1f%% of the frame (target <= 10%%)\n", cpuPerFrame,
              100.0 * cpuPerFrame / budget);
  kvn::platform::ExitProcess(0);
}
