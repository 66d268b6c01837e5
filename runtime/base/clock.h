// The runtime's clock: the millisecond timer over the platform's counter (or its tick count where
// there is no counter), the frame clock that each presented frame advances, and the start mark that
// RestartTimer sets. Every subsystem reads it; only the frame loop and start-up move it.
#pragma once

#include <cstdint>

namespace kvn {

// Chooses the platform's counter when it has one, else the tick count. 1 with the counter.
int TimerInit();

// Milliseconds since the first reading of the run.
double TimerMs();
// Milliseconds since the last RestartTimer.
double TimerSinceStart();
// The length of the last frame in milliseconds; 1 when no time passed between the two frames.
double FrameTimeMs();

// Sets the current and previous frame times and the start mark to now.
void RestartTimer();
// One frame passes: its time becomes the previous one and now the current one.
void AdvanceFrameClock();

// The counter reading at which TimerMs() shows ms, for sleeping until an absolute deadline.
int64_t CounterAtMs(double ms);
void SleepMs(int ms);

}  // namespace kvn
