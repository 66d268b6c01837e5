// The frame loop: the frame limiter, PresentFrame with its per-frame work, the buffer swap and frame
// wait, the message pump, and the waiting operations built on them. Time comes from base/clock.h.
#pragma once

#include <cstdint>

#include "runtime/app/app.h"

namespace kvn {

extern int32_t quitKeysEnabled;

// A fresh run: the clock, the frame count, the quit keys and the message callback looked up anew.
void ResetFrameState();

bool FlipBuffers();
bool PumpMessages();
// One step of a wait that presents no frames: takes the next frame's scripted input and the
// window's events (focus changes, close requests, SIGINT and SIGTERM), and holds while paused.
void TakeWindowEvents();

}  // namespace kvn
