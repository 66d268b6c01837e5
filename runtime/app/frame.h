// The frame loop: the frame limiter, PresentFrame with its per-frame work, the buffer swap and frame
// wait, the message pump, and the waiting operations built on them. Time comes from base/clock.h.
#pragma once

#include <cstdint>

namespace kvn {

// Whether Escape and Alt+F4 end the program (1) in the run under way.
int32_t& quitKeysEnabled();

void SetFrameLimit(double rate);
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
