// The monotonic clock and the sleeps on POSIX.
#include <sched.h>
#include <time.h>

#include <cerrno>

#include "runtime/platform/os_internal.h"

namespace kvn::platform {

int64_t MonotonicMicros() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

void YieldThread() { sched_yield(); }

void SleepRealMs(int ms) {
  timespec request{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&request, &request) != 0 && errno == EINTR) {
  }
}

void SleepRealUntil(int64_t monotonicMicros) {
  // An absolute wake-up time: time spent before the call or between interruptions is not slept again.
  const timespec wake{static_cast<time_t>(monotonicMicros / 1000000),
                      static_cast<long>(monotonicMicros % 1000000) * 1000L};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
  }
}

}  // namespace kvn::platform
