// The clock: a microsecond counter on the monotonic clock, or, when headless, a virtual clock that
// advances only through sleeps and busy-wait steps, so runs are fast and repeatable. The system's
// clock and sleeps are in clock_posix.cpp and clock_win32.cpp.
#include <algorithm>

#include "runtime/platform/os_internal.h"
#include "runtime/platform/platform.h"
#include "runtime/platform/platform_state.h"

namespace kvn::platform {
namespace {

constexpr int64_t kSpinStepMicros = 50;
// The virtual clock starts one second in, so that a first reading is never 0.
constexpr int64_t kVirtualStartMicros = 1000000;

}  // namespace

// The platform layer's one place for state (platform_state.h), made at its first use: the process
// start (InitProcess), before any signal handler that reads it is installed.
PlatformState& State() {
  static PlatformState state;
  return state;
}

OsState& Os() { return State().os; }

bool IsVirtualClock() { return State().virtualClock; }

int64_t CounterValue() { return IsVirtualClock() ? kVirtualStartMicros + State().virtualMicros : MonotonicMicros(); }

void SleepMs(int ms) {
  if (IsVirtualClock()) {
    State().virtualMicros += static_cast<int64_t>(ms > 0 ? ms : 0) * 1000;
    return;
  }
  if (ms <= 0) {
    YieldThread();
    return;
  }
  SleepRealMs(ms);
}

void SleepUntil(int64_t counterValue) {
  if (IsVirtualClock()) {
    State().virtualMicros = std::max(State().virtualMicros, counterValue - kVirtualStartMicros);
    return;
  }
  SleepRealUntil(counterValue);
}

void SpinWait() {
  if (IsVirtualClock()) State().virtualMicros += kSpinStepMicros;
}

}  // namespace kvn::platform
