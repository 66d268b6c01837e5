// The monotonic clock and the sleeps on Windows: the performance counter, and a high-resolution
// waitable timer for sleeps (the plain sleep's granularity can be 15.6 ms), the plain sleep where
// the system has no such timer.
#include <cstdint>

#include "runtime/platform/os_internal.h"
#include "runtime/platform/text_win32.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace kvn::platform {
namespace {

int64_t CounterFrequency() {
  static const int64_t frequency = [] {
    LARGE_INTEGER value{};
    QueryPerformanceFrequency(&value);
    return value.QuadPart > 0 ? value.QuadPart : int64_t{1000};
  }();
  return frequency;
}

// One timer per thread that sleeps; null where the system offers none.
HANDLE SleepTimer() {
  thread_local const HANDLE timer = [] {
    HANDLE made = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    return made != nullptr ? made : CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }();
  return timer;
}

void SleepMicros(int64_t micros) {
  if (micros <= 0) return;
  if (const HANDLE timer = SleepTimer()) {
    LARGE_INTEGER due{};
    due.QuadPart = -micros * 10;  // relative, in 100 ns steps
    if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
      WaitForSingleObject(timer, INFINITE);
      return;
    }
  }
  Sleep(static_cast<DWORD>((micros + 999) / 1000));
}

}  // namespace

int64_t MonotonicMicros() {
  LARGE_INTEGER count{};
  QueryPerformanceCounter(&count);
  const int64_t frequency = CounterFrequency();
  return count.QuadPart / frequency * 1000000 + count.QuadPart % frequency * 1000000 / frequency;
}

void YieldThread() { SwitchToThread(); }

void SleepRealMs(int ms) { SleepMicros(static_cast<int64_t>(ms) * 1000); }

void SleepRealUntil(int64_t monotonicMicros) {
  // The timer may wake a little early: sleep again for what is left, so the deadline is never missed.
  for (int64_t left = monotonicMicros - MonotonicMicros(); left > 0; left = monotonicMicros - MonotonicMicros()) {
    SleepMicros(left);
  }
}

}  // namespace kvn::platform
