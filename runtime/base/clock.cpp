// The runtime's millisecond timer over the platform's microsecond counter, the frame clock and the
// start mark. The timer's zero is taken lazily at the first reading, so that a run started long after
// the process still counts from its own start.
#include "runtime/base/clock.h"

#include <cmath>

#include "runtime/base/base_state.h"
#include "runtime/platform/platform.h"

namespace kvn {

namespace {

constexpr double kCountsPerMs = 1000;  // the platform's counter runs in microseconds

}  // namespace

double TimerMs() {
  const double value = static_cast<double>(platform::CounterValue()) / kCountsPerMs;
  if (Base().timerBase == 0.0) Base().timerBase = value;
  return value - Base().timerBase;
}

double TimerSinceStart() { return TimerMs() - Base().timerStart; }

double FrameTimeMs() {
  const double elapsed = Base().frameNow - Base().framePrevious;
  return elapsed > 0 ? elapsed : 1.0;
}

void RestartTimer() { Base().frameNow = Base().framePrevious = Base().timerStart = TimerMs(); }

void AdvanceFrameClock() {
  Base().framePrevious = Base().frameNow;
  Base().frameNow = TimerMs();
}

int64_t CounterAtMs(double ms) { return static_cast<int64_t>(std::floor((ms + Base().timerBase) * kCountsPerMs)); }

void SleepMs(int ms) { platform::SleepMs(ms); }

}  // namespace kvn
