// The runtime's clock: the millisecond timer over the platform's microsecond counter, the frame clock
// that each presented frame advances, and the start mark that RestartTimer sets. Every subsystem reads it (base.h);
// only the frame loop and start-up move it (here).
#pragma once

#include <cstdint>

#include "runtime/base/base.h"

namespace kvn {

// One frame passes: its time becomes the previous one and now the current one.
void AdvanceFrameClock();

// The counter reading at which TimerMs() shows ms, for sleeping until an absolute deadline.
int64_t CounterAtMs(double ms);

}  // namespace kvn
