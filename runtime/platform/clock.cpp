// The clock: a microsecond counter on the monotonic clock, or, when headless, a virtual clock that
// advances only through sleeps and busy-wait steps, so runs are fast and repeatable.
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

#include "runtime/platform/platform.h"
#include "runtime/platform/platform_state.h"

namespace kvn::platform {
namespace {

constexpr int64_t kSpinStepMicros = 50;
// The virtual clock starts one second in, so that a first reading is never 0.
constexpr int64_t kVirtualStartMicros = 1000000;

int64_t MonotonicMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

}  // namespace

PlatformState& State() {
  static PlatformState state;
  return state;
}

bool IsVirtualClock() { return State().virtualClock; }

bool CounterFrequency(double* countsPerSecond) {
  *countsPerSecond = 1e6;
  return true;
}

int64_t CounterValue() { return IsVirtualClock() ? kVirtualStartMicros + State().virtualMicros : MonotonicMicros(); }

double TickCountMs() { return static_cast<double>(CounterValue() / 1000); }

void SleepMs(int ms) {
  if (IsVirtualClock()) {
    State().virtualMicros += static_cast<int64_t>(ms > 0 ? ms : 0) * 1000;
    return;
  }
  if (ms <= 0) {
    sched_yield();
    return;
  }
  timespec request{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&request, &request) != 0 && errno == EINTR) {
  }
}

void SleepUntil(int64_t counterValue) {
  if (IsVirtualClock()) {
    State().virtualMicros = std::max(State().virtualMicros, counterValue - kVirtualStartMicros);
    return;
  }
  // An absolute wake-up time: time spent before the call or between interruptions is not slept again.
  const timespec wake{static_cast<time_t>(counterValue / 1000000), static_cast<long>(counterValue % 1000000) * 1000L};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
  }
}

void SpinWait() {
  if (IsVirtualClock()) State().virtualMicros += kSpinStepMicros;
}

}  // namespace kvn::platform
