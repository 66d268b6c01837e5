// The clock's state. The timer's zero is taken lazily at the first reading, so that a run started
// long after the process still counts from its own start.
#include "runtime/base/clock.h"

#include <cmath>

#include "runtime/base/base_state.h"
#include "runtime/platform/platform.h"

namespace kvn {

int TimerInit() {
  BaseProcess().hasCounter = false;
  double frequency = 0;
  if (platform::CounterFrequency(&frequency) && frequency > 0) {
    BaseProcess().hasCounter = true;
    BaseProcess().counterFrequency = frequency;
  }
  return BaseProcess().hasCounter ? 1 : 0;
}

double TimerMs() {
  if (BaseProcess().hasCounter) {
    const int64_t scaled = platform::CounterValue() * 1000;
    const double value = static_cast<double>(scaled) / BaseProcess().counterFrequency;
    if (Base().timerBase == 0.0) Base().timerBase = value;
    return value - Base().timerBase;
  }
  const double ticks = platform::TickCountMs();
  if (Base().timerBase == 0.0) Base().timerBase = ticks;
  return ticks - Base().timerBase;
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

int64_t CounterAtMs(double ms) {
  // The tick count is the counter in whole milliseconds.
  const double countsPerMs = BaseProcess().hasCounter ? BaseProcess().counterFrequency / 1000 : 1000;
  return static_cast<int64_t>(std::floor((ms + Base().timerBase) * countsPerMs));
}

void SleepMs(int ms) { platform::SleepMs(ms); }

}  // namespace kvn
