// The clock's state. The timer's zero is taken lazily at the first reading, so that a run started
// long after the process still counts from its own start.
#include "runtime/base/clock.h"

#include <cmath>

#include "runtime/platform/platform.h"

namespace kvn {
namespace {

struct ClockState {
  bool hasCounter = false;
  double counterFrequency = 0;
  double base = 0;  // the first reading; 0 until there is one
  double frameNow = 0;
  double framePrevious = 0;
  double start = 0;
};

ClockState clock;

}  // namespace

// The counter's choice stays: it belongs to the process, TimerInit makes it again.
void ResetClock() { clock.base = clock.frameNow = clock.framePrevious = clock.start = 0; }

int TimerInit() {
  clock.hasCounter = false;
  double frequency = 0;
  if (platform::CounterFrequency(&frequency) && frequency > 0) {
    clock.hasCounter = true;
    clock.counterFrequency = frequency;
  }
  return clock.hasCounter ? 1 : 0;
}

double TimerMs() {
  if (clock.hasCounter) {
    const int64_t scaled = platform::CounterValue() * 1000;
    const double value = static_cast<double>(scaled) / clock.counterFrequency;
    if (clock.base == 0.0) clock.base = value;
    return value - clock.base;
  }
  const double ticks = platform::TickCountMs();
  if (clock.base == 0.0) clock.base = ticks;
  return ticks - clock.base;
}

double TimerSinceStart() { return TimerMs() - clock.start; }

double FrameTimeMs() {
  const double elapsed = clock.frameNow - clock.framePrevious;
  return elapsed > 0 ? elapsed : 1.0;
}

void RestartTimer() { clock.frameNow = clock.framePrevious = clock.start = TimerMs(); }

void AdvanceFrameClock() {
  clock.framePrevious = clock.frameNow;
  clock.frameNow = TimerMs();
}

int64_t CounterAtMs(double ms) {
  // The tick count is the counter in whole milliseconds.
  const double countsPerMs = clock.hasCounter ? clock.counterFrequency / 1000 : 1000;
  return static_cast<int64_t>(std::floor((ms + clock.base) * countsPerMs));
}

void SleepMs(int ms) { platform::SleepMs(ms); }

}  // namespace kvn
