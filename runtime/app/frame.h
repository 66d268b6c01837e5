// The frame loop: the frame limiter, PresentFrame with its per-frame work, the buffer swap and frame
// wait, the message pump, and the waiting operations built on them. Time comes from base/clock.h. What a
// program calls is in the application front door (app.h).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/app/app.h"

namespace kvn {

// Whether Escape and Alt+F4 end the program (1) in the run under way.
int32_t& quitKeysEnabled();

bool FlipBuffers();
bool PumpMessages();
// One step of a wait that presents no frames: takes the next frame's scripted input and the
// window's events (focus changes, close requests, SIGINT and SIGTERM), and holds while paused.
void TakeWindowEvents();
// Writes a screenshot as the platform reads it back (platform::ScreenshotWriter): a PNG file whatever
// the name's ending, its rows turned top-down.
bool WriteScreenshot(const std::string& path, int width, int height, const uint8_t* rgbaBottomUp);

}  // namespace kvn
