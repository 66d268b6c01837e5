// The frame loop: the millisecond timer, the frame limiter, PresentFrame with its per-frame work,
// the buffer swap and frame wait, the message pump, and the waiting operations built on them.
#pragma once

#include <cstdint>

namespace kvn {

// Timer state.
extern int32_t hasPerformanceCounter;
extern double counterFrequency;
extern double timerBase;
extern double frameNow;
extern double framePrevious;
extern double timerStart;
extern int32_t quitKeysEnabled;

// A fresh run: the timer's base, the frame clock and count, the quit keys and the message callback
// looked up anew.
void ResetFrameState();

int TimerInit();
double TimerMs();
double TimerSinceStart();
double FrameTimeMs();
// Sets current, previous and start values of the timer to now.
void RestartTimer();

void SetFrameLimit(double rate);
void SleepMs(int ms);
void SetQuitKeyEnabled(double value);

void PresentFrame();
bool FlipBuffers();
bool PumpMessages();
void Hibernate();
// One step of a wait that presents no frames: takes the next frame's scripted input and the
// window's events (focus changes, close requests, SIGINT and SIGTERM), and holds while paused.
void TakeWindowEvents();
void WaitForKey();
void WaitForMouse();

// The number of PresentFrame calls made so far.
int64_t PresentedFrames();

}  // namespace kvn
